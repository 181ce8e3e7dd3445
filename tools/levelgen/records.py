"""The level records of assets/levels/: reading them, checking them (every problem of the folder
in one message) and looking things up in them while the scene is built."""
import glob
import json
import os
import re

from .world import LEVELS, LEVELS_DIR, mode_of


class LevelError(Exception):
    pass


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
        problems += ["%s: %s" % (name, p) for p in record_problems(rec, stops_seen, name)]
        recs[n] = rec
    for n in range(1, LEVELS + 1):
        if n not in recs and not any(p.startswith("level_%02d" % n) for p in problems):
            problems.append("no record for level %d (assets/levels/level_%02d.json)" % (n, n))
    if problems:
        raise LevelError("\n".join(problems))
    return recs


def read_record(path):
    """(record, None) or (None, what is wrong with the file)."""
    try:
        with open(path, encoding="utf-8") as fh:
            rec = json.load(fh)
    except (OSError, ValueError) as e:
        return None, str(e)
    n = rec.get("level") if isinstance(rec, dict) else None
    if not isinstance(n, int) or not 1 <= n <= LEVELS:
        return None, "\"level\" must be a number from 1 to %d" % LEVELS
    return rec, None


def record_problems(rec, stops_seen, name):
    """What is wrong with one record; `stops_seen` (stop -> file) spans the folder."""
    n = rec["level"]
    problems = []
    if rec.get("mode") != mode_of(n):
        problems.append("level %d belongs to mode %d (the game picks a mode's scenery by level number)"
                        % (n, mode_of(n)))
    for key in ("road", "events", "finish", "reward"):
        if key not in rec:
            problems.append("missing \"%s\"" % key)
    if rec.get("finish") not in ("finish", "refuel", "parking"):
        problems.append("\"finish\" must be \"finish\", \"refuel\" or \"parking\"")
    events = rec.get("events", {})
    for k, v in events.items():
        if not isinstance(v, (int, float)) and not re.fullmatch(r"end[+-]\d+(\.\d+)?|\d+(\.\d+)?%", str(v)):
            problems.append("event \"%s\": %r is not metres, \"end-M\", \"end+M\" or \"P%%\"" % (k, v))
    refs = [v.get("at") for v in rec.get("volumes", [])] + [v.get("at") for v in rec.get("sights", [])] + \
        [v.get("at") for v in rec.get("placements", {}).values()]
    for r in refs:
        if r not in events:
            problems.append("\"at\": no event \"%s\"" % r)
    for st in rec.get("stops", []):
        if st.get("stop") not in range(2, 11):
            problems.append("stops: \"stop\" must be 2 to 10 (stop 1 is the \"pick\"/\"drop\" events)")
        elif st["stop"] in stops_seen:
            problems.append("stop %d is also given in %s" % (st["stop"], stops_seen[st["stop"]]))
        else:
            stops_seen[st["stop"]] = name
        for key in ("pick", "drop"):
            if st.get(key) not in events:
                problems.append("stops: \"%s\": no event \"%s\"" % (key, st.get(key)))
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
