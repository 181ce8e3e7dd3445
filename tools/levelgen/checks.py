"""Checks of one level record's fields: each field's type and range, from a table a field a row.
A problem names the field's place in the record (`volumes[2].size[1]`) and the value found; every
problem is listed, and a record with problems is never built. The bounds keep the tool quick and
the scene inside what the game loads: no field can make it run for minutes."""
import json
import math
import re

MAX_ROAD = 2000.0      # m of road a level may have in all
MAX_PIECES = 60
MAX_ITEMS = 40         # events, volumes, placements, sights, ... of one record
MAX_TEXT = 300         # characters of a panel text
MAX_REWARD = 100000
MAX_WALKERS = 8
MAX_KERB_CARS = 8
MAX_OFFSET = 100.0     # m a placement, sight or clear circle may stand from its event
NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*$")
EVENT_TEXT = re.compile(r"end[+-]\d+(\.\d+)?|\d+(\.\d+)?%")


def shown(value):
    """The value as the record spells it, cut short."""
    try:
        text = json.dumps(value, ensure_ascii=False, allow_nan=True)
    except (TypeError, ValueError):
        text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def number(lo, hi, whole=False, above=False):
    """A finite number from lo to hi (above: greater than lo); whole: an integer."""
    def check(v, where, out):
        kind = "a whole number" if whole else "a number"
        low = "above %s" % _num(lo) if above else "from %s" % _num(lo)
        ok = is_number(v) and (not whole or isinstance(v, int)) and (isinstance(v, int) or math.isfinite(v))
        if ok:
            ok = (v > lo if above else v >= lo) and v <= hi
        if not ok:
            out.append("%s: %s: must be %s %s to %s" % (where, shown(v), kind, low, _num(hi)))
    return check


def _num(v):
    return ("%g" % v) if isinstance(v, float) else str(v)


def text(max_len=MAX_TEXT, pattern=None, what="text"):
    def check(v, where, out):
        if not isinstance(v, str) or not v and pattern or len(v) > max_len or (pattern and not pattern.match(v)):
            out.append("%s: %s: must be %s of at most %d characters" % (where, shown(v), what, max_len))
    return check


def flag(v, where, out):
    if not isinstance(v, bool):
        out.append("%s: %s: must be true or false" % (where, shown(v)))


def one_of(*values):
    def check(v, where, out):
        if not isinstance(v, str) or v not in values:
            out.append("\"%s\" must be %s, not %s" % (where, _either(values), shown(v)))
    return check


def _either(values):
    spelt = ["\"%s\"" % v for v in values]
    return ", ".join(spelt[:-1]) + " or " + spelt[-1] if len(spelt) > 1 else spelt[0]


def list_of(item, max_len=MAX_ITEMS, min_len=0):
    def check(v, where, out):
        if not isinstance(v, list) or not min_len <= len(v) <= max_len:
            out.append("%s: %s: must be a list of %d to %d items" % (where, shown(v), min_len, max_len))
            return
        for i, x in enumerate(v):
            item(x, "%s[%d]" % (where, i), out)
    return check


def fixed(*items):
    """A list of exactly these items (each with its own check)."""
    def check(v, where, out):
        if not isinstance(v, list) or len(v) != len(items):
            out.append("%s: %s: must be a list of %d numbers" % (where, shown(v), len(items)))
            return
        for i, (x, c) in enumerate(zip(v, items)):
            c(x, "%s[%d]" % (where, i), out)
    return check


def colour(v, where, out):
    if not isinstance(v, list) or len(v) not in (3, 4):
        out.append("%s: %s: must be a colour [r, g, b] or [r, g, b, a]" % (where, shown(v)))
        return
    for i, x in enumerate(v):
        number(0, 1)(x, "%s[%d]" % (where, i), out)


def fields(table, required=()):
    """An object with the fields of `table` (name -> check); `required` ones must be there."""
    def check(v, where, out):
        prefix = where + "." if where else ""
        if not isinstance(v, dict):
            out.append("%s: %s: must be an object" % (where or "record", shown(v)))
            return
        for key in required:
            if key not in v:
                out.append("%smissing \"%s\"" % (prefix if where else "", key))
        for key, x in v.items():
            if key not in table:
                out.append("%s%s: unknown field (known: %s)" % (prefix, key, ", ".join(table)))
            else:
                table[key](x, prefix + key, out)
    return check


def mapping(value, max_len=MAX_ITEMS):
    """An object of named values (names as scene names are spelt), each checked by `value`."""
    def check(v, where, out):
        if not isinstance(v, dict) or len(v) > max_len:
            out.append("%s: %s: must be an object of at most %d named values" % (where, shown(v), max_len))
            return
        for key, x in v.items():
            if not NAME.match(key) or len(key) > 40:
                out.append("%s: %s: not a name (letters, digits, _)" % (where, shown(key)))
            value(x, "%s.%s" % (where, key), out)
    return check


def event_place(v, where, out):
    key = where.split(".", 1)[1] if "." in where else where
    ok = (is_number(v) and math.isfinite(v) and -MAX_ROAD <= v <= MAX_ROAD) or \
        (isinstance(v, str) and EVENT_TEXT.fullmatch(v) and math.isfinite(float(v.rstrip("%")[3:] if v.startswith("end")
                                                                                   else v.rstrip("%"))))
    if not ok:
        out.append("event \"%s\": %s is not metres, \"end-M\", \"end+M\" or \"P%%\"" % (key, shown(v)))


def road_piece(v, where, out):
    if isinstance(v, list) and len(v) == 2 and v[0] == "straight":
        number(0, MAX_ROAD, above=True)(v[1], where + "[1]", out)
    elif isinstance(v, list) and len(v) == 3 and v[0] in ("left", "right"):
        number(5, 200)(v[1], where + "[1]", out)
        number(0, 180, above=True)(v[2], where + "[2]", out)
    else:
        out.append("road piece %s (%s) is neither [\"straight\", m] nor [\"left\"|\"right\", radius, degrees]"
                   % (shown(v), where))


OFFSET = number(-MAX_OFFSET, MAX_OFFSET)
EVENT_NAME = text(40, NAME, "an event's name")
VOLUME = fields({"name": text(40, NAME, "a name"), "tag": text(40, re.compile(r"[A-Za-z0-9_]+$"), "a tag"),
                 "at": EVENT_NAME, "size": fixed(*[number(0, 100, above=True)] * 3),
                 "shape": one_of("arrow"), "color": colour,
                 "clear": list_of(fixed(OFFSET, OFFSET, number(0, 50, above=True)))},
                required=("name", "tag", "at"))
SIGHT = fields({"kind": text(40, NAME, "a sight's kind"), "at": EVENT_NAME, "along": OFFSET, "right": OFFSET},
               required=("kind", "at", "along", "right"))
PLACEMENT = fields({"at": EVENT_NAME, "along": OFFSET, "right": OFFSET, "up": number(-10, 50),
                    "look": fixed(OFFSET, OFFSET), "turn": number(-360, 360)}, required=("at",))
# Stop 1 is the record's "pick"/"drop" events; the stop table holds 2 to 10.
STOP = fields({"stop": number(2, 10, whole=True), "pick": EVENT_NAME, "drop": EVENT_NAME},
              required=("stop", "pick", "drop"))
SIGN = fixed(number(-48, 48), number(0, 30), number(-50, MAX_ROAD + 100))



def metres_or_event(v, where, out):
    """A place on the road: metres from the start line, or an event's name."""
    if is_number(v):
        number(0, MAX_ROAD)(v, where, out)
    else:
        EVENT_NAME(v, where, out)


JUNCTION = fields({"at": metres_or_event, "lights": flag, "sides": one_of("both", "left", "right")},
                  required=("at",))
TRAFFIC = fields({"density": number(0, 20), "pedestrians": number(0, 20), "seed": number(1, 2 ** 31 - 1, whole=True),
                  "junctions": list_of(JUNCTION, 6), "crossings": list_of(metres_or_event, 10)})

RECORD = fields({
    "level": number(1, 40, whole=True),
    "mode": number(1, 4, whole=True),
    "instruction": text(),
    "intro": text(),
    "reward": number(0, MAX_REWARD, whole=True),
    "speed_limit_kmh": number(5, 200),
    "light": one_of("day", "dusk"),
    "road": list_of(road_piece, MAX_PIECES, 1),
    "events": mapping(event_place),
    "walkers": number(0, MAX_WALKERS, whole=True),
    "passenger_slots": list_of(number(0, 25, whole=True), MAX_WALKERS),
    "stops": list_of(STOP, 9),
    "volumes": list_of(VOLUME),
    "finish": one_of("finish", "refuel", "parking"),
    "kerb_cars": number(0, MAX_KERB_CARS, whole=True),
    "cross_street": flag,
    "kiosk": flag,
    "signs": mapping(SIGN, 10),
    "sights": list_of(SIGHT),
    "placements": mapping(PLACEMENT),
    "traffic": TRAFFIC,
}, required=("road", "events", "finish", "reward"))


def field_problems(rec):
    """Every problem of the record's fields' types and ranges."""
    out = []
    RECORD(rec, "", out)
    return out
