"""The level records of assets/levels/: reading them, checking them (every problem of the folder
in one message, each naming file, field and value) and looking things up in them while the scene
is built."""
import glob
import json
import math
import os

from .checks import field_problems, shown
from .layout import events_along, road_layout
from .world import LEVELS, LEVELS_DIR, ROAD_HALF, STRIP_HALF, LevelError, mode_of

MAX_RECORD_BYTES = 1 << 20
WALL_GAP = 13.0   # m from the road's centre line to the level's side walls
SIGHT_KINDS = ("police_station", "fuel_station", "burning_house", "gym", "coach_park", "hospital", "school",
               "taxi_rank", "airport", "crane_site")
SIGN_NAMES = ("gudluck", "par1", "par2", "par3", "left")

# The records being built, keyed by level number (filled by load_levels' caller).
RECORDS = {}


def rec_of(n):
    return RECORDS[n]


def load_levels(folder=LEVELS_DIR):
    """The level records, keyed by level number; every problem of the folder in one message."""
    recs, problems, stops_seen = {}, [], {}
    for path in sorted(glob.glob(os.path.join(folder, "level_*.json"))):
        name = os.path.basename(path)
        rec, problem = read_record(path)
        if problem:
            problems.append("%s: %s" % (name, problem))
            continue
        n = rec["level"]
        if n in recs:
            problems.append("%s: level %d is also in another file" % (name, n))
            continue
        mine = record_problems(rec, stops_seen, name)
        if not mine:
            mine = layout_problems(rec)
        problems += ["%s: %s" % (name, p) for p in mine]
        recs[n] = rec
    for n in range(1, LEVELS + 1):
        if n not in recs and not any(p.startswith("level_%02d" % n) for p in problems):
            problems.append("no record for level %d (assets/levels/level_%02d.json)" % (n, n))
    problems += folder_problems(recs)
    if problems:
        raise LevelError("\n".join(problems))
    return recs


def read_record(path):
    """(record, None) or (None, what is wrong with the file). Only a regular file of at most 1 MiB
    is read, so a FIFO or a huge file cannot stall the tool."""
    try:
        if not os.path.isfile(path):
            return None, "not a regular file"
        if os.path.getsize(path) > MAX_RECORD_BYTES:
            return None, "larger than %d bytes" % MAX_RECORD_BYTES
        with open(path, encoding="utf-8") as fh:
            rec = json.load(fh)
    except (OSError, ValueError, RecursionError) as e:
        return None, str(e) or type(e).__name__
    n = rec.get("level") if isinstance(rec, dict) else None
    if not isinstance(n, int) or isinstance(n, bool) or not 1 <= n <= LEVELS:
        return None, "\"level\" must be a number from 1 to %d, not %s" % (LEVELS, shown(n))
    return rec, None


def record_problems(rec, stops_seen, name):
    """What is wrong with one record's fields and the events they name; `stops_seen` (stop ->
    file) spans the folder."""
    problems = field_problems(rec)
    n = rec["level"]
    if rec.get("mode") != mode_of(n):
        problems.append("level %d belongs to mode %d (the game picks a mode's scenery by level number)"
                        % (n, mode_of(n)))
    events = rec.get("events") if isinstance(rec.get("events"), dict) else {}
    for where, at in references(rec):
        if at not in events:
            problems.append("\"at\": no event %s (%s)" % (shown(at), where))
    stops = rec.get("stops") if isinstance(rec.get("stops"), list) else []
    for st in [s for s in stops if isinstance(s, dict)]:
        k = st.get("stop")
        if not isinstance(k, int) or isinstance(k, bool) or k not in range(2, 11):
            pass  # the field check names it (stop 1 is the "pick"/"drop" events)
        elif k in stops_seen:
            problems.append("stop %d is also given in %s" % (k, stops_seen[k]))
        else:
            stops_seen[k] = name
        for key in ("pick", "drop"):
            if st.get(key) not in events:
                problems.append("stops: \"%s\": no event %s" % (key, shown(st.get(key))))
    for k, v in enumerate(rec.get("volumes") if isinstance(rec.get("volumes"), list) else []):
        if isinstance(v, dict) and v.get("shape") != "arrow" and "size" not in v:
            problems.append("volumes[%d]: missing \"size\" (or \"shape\": \"arrow\")" % k)
    slots, walkers = rec.get("passenger_slots"), rec.get("walkers", 0)
    if isinstance(slots, list) and isinstance(walkers, int) and len(slots) != walkers:
        problems.append("passenger_slots: %s: %d slots for %s walkers" % (shown(slots), len(slots), shown(walkers)))
    for k, sight in enumerate(rec.get("sights") if isinstance(rec.get("sights"), list) else []):
        if isinstance(sight, dict) and sight.get("kind") not in SIGHT_KINDS:
            problems.append("sights[%d].kind: %s: no such sight (known: %s)" % (k, shown(sight.get("kind")),
                                                                           ", ".join(SIGHT_KINDS)))
    for sign in rec.get("signs") if isinstance(rec.get("signs"), dict) else {}:
        if sign not in SIGN_NAMES:
            problems.append("signs.%s: no such sign (known: %s)" % (sign, ", ".join(SIGN_NAMES)))
    return problems


def references(rec):
    """(place in the record, event named) of every "at"."""
    out = []
    for key in ("volumes", "sights"):
        items = rec.get(key) if isinstance(rec.get(key), list) else []
        out += [("%s[%d].at" % (key, i), v.get("at")) for i, v in enumerate(items) if isinstance(v, dict)]
    placements = rec.get("placements") if isinstance(rec.get("placements"), dict) else {}
    out += [("placements.%s.at" % k, v.get("at")) for k, v in placements.items() if isinstance(v, dict)]
    return out


def layout_problems(rec):
    """Problems of a well-formed record's road drawn out: a road must keep inside its level's strip
    (with room for the walls beside it) and ahead of its start line, and every event but "bay" (the
    parking bay, beyond the road's end) must lie on the road."""
    lay = road_layout(rec["road"])
    problems = []
    x0, x1, z0, _ = lay.bounds()
    reach = STRIP_HALF - WALL_GAP
    if x0 < -reach or x1 > reach:
        problems.append("road: runs %.1f m to the side of its start; a level's road keeps within %.0f m of it "
                        "(its strip is %.0f m each side, the walls stand %.0f m off the road)"
                        % (max(-x0, x1), reach, STRIP_HALF, WALL_GAP))
    if z0 < -ROAD_HALF:
        problems.append("road: runs %.1f m back behind its start line" % -z0)
    if lay.length > 2000.0:
        problems.append("road: %.0f m long; at most 2000 m" % lay.length)
    for key, s in events_along(rec["events"], lay.length).items():
        if key != "bay" and not (math.isfinite(s) and -1e-6 <= s <= lay.length + 1e-6):
            problems.append("events.%s: %s: at %.1f m, off the road (0 to %.1f m)"
                            % (key, shown(rec["events"][key]), s, lay.length))
    return problems


def folder_problems(recs):
    """Problems that span the records: the signs and passenger slots one level or another places."""
    problems = []
    placed = {s for r in recs.values() if isinstance(r.get("signs"), dict) for s in r["signs"]}
    missing = [s for s in SIGN_NAMES if s not in placed]
    if len(recs) == LEVELS and missing:
        problems.append("no level record places the signs %s" % ", ".join(missing))
    taken = {}
    for n, r in sorted(recs.items()):
        for i in r.get("passenger_slots") or [] if isinstance(r.get("passenger_slots"), list) else []:
            if i in taken:
                problems.append("level_%02d.json: passenger_slots: slot %s is also taken by level %d"
                                % (n, shown(i), taken[i]))
            taken.setdefault(i, n)
    return problems


def placement(name):
    """(level, placement) of a named cut-scene object: which level's record places it."""
    for n, rec in RECORDS.items():
        if name in rec.get("placements", {}):
            return n, rec["placements"][name]
    raise LevelError("no level record places \"%s\"" % name)


def stop_levels():
    """Stop number (2..10) -> the level whose record gives it a stop."""
    out = {}
    for n, rec in RECORDS.items():
        for st in rec.get("stops", []):
            out[st["stop"]] = n
    return out
