"""The street life of each level: the "Traffic" object under its root, whose `traffic_plan` gives
the game the road's centre line (from a little behind the start line to its end), how many
vehicles and people it holds, its junctions (side streets with their own traffic, some with
lights) and its zebra crossings; and the side streets' asphalt and pavements, kept clear of
scenery. The game's `traffic` component (one, on "/Traffic") runs the shown level's street."""
import math

from .layout import events_along, place
from .objects import mesh, obj
from .scenery import CARRIAGEWAY, Circle
from .signs import STREET_NAMES, furniture
from .world import MODE_LOOK, ROAD_HALF, WALK_OUT, level_x, mode_of

DENSITY = 1.0          # vehicles per 100 m of each lane, unless the record says
PEDESTRIANS = 1.5      # people per 100 m of each pavement, unless the record says
BEHIND_START = 16.0    # m the lanes reach back behind the start line (inside the back fence)
WALK_LINE = 5.7        # m from the centre line to where people walk: clear of the lamp posts
SIDE_WALL_GAP = 30.0   # m from the road to the side walls of a level with side streets
SIDE_LENGTH = SIDE_WALL_GAP - ROAD_HALF - 1.5  # m of a side street beyond the kerb
QUIET_RADIUS = 6.0     # m round a stop's waiting place where nobody strolls
SIDES = {"right": 1, "left": 2, "both": 3}


def traffic_of(rec):
    return rec.get("traffic") or {}


def has_junctions(rec):
    return bool(traffic_of(rec).get("junctions"))


def wall_gap(rec):
    """m from the road to the level's side walls: wider where side streets need the room."""
    return SIDE_WALL_GAP if has_junctions(rec) else None


def junctions(level):
    """(metres along the road, lights, sides bit mask) of the record's junctions."""
    out = []
    for j in traffic_of(level.rec).get("junctions", []):
        at = j["at"]
        s = level.events[at] if isinstance(at, str) else float(at)
        out.append((s, bool(j.get("lights", False)), SIDES[j.get("sides", "both")]))
    return out


def crossings(level):
    """Zebra crossings people use: stop 1's (just ahead of its pick-up) and the record's."""
    out = []
    if "pick" in level.events:
        out.append(min(level.events["pick"] + 8, level.road.length - 2))
    for at in traffic_of(level.rec).get("crossings", []):
        out.append(level.events[at] if isinstance(at, str) else float(at))
    return out


def quiet_places(level):
    """Where the stops' passengers wait (the circles kept free of scenery by each stop)."""
    out = []
    ev = level.events
    keys = ["pick", "drop"] + [k for st in level.rec.get("stops", []) for k in (st["pick"], st["drop"])]
    for key in keys:
        if key in ev:
            x, z, _ = place(level.road, ev[key], -3, 8)
            out.append([round(level_x(level.n) + x, 2), QUIET_RADIUS, round(z, 2)])
    return out


def side_streets(level, js):
    """Asphalt and pavements of each side street, and the circles that keep scenery off them."""
    look = MODE_LOOK[mode_of(level.n)]
    kids = []
    for k, (s, _, sides) in enumerate(js):
        x, z, h = place(level.road, s)
        for bit, sign, name in ((1, 1, "R"), (2, -1, "L")):
            if not sides & bit:
                continue
            heading = h + 90 * sign
            mid = ROAD_HALF + SIDE_LENGTH / 2
            cx, cz, _ = place(level.road, s, 0, sign * mid)
            kids.append(obj("Side%d%s" % (k, name), [mesh("asphalt", look.road), dict(CARRIAGEWAY)], pos=[cx, 0.02, cz],
                            rot=[0, round(heading, 2), 0], scale=[2 * ROAD_HALF, 0.04, SIDE_LENGTH]))
            for edge in (-1, 1):
                px, pz, _ = place(level.road, s, edge * (ROAD_HALF + (WALK_OUT - ROAD_HALF) / 2), sign * mid)
                kids.append(obj("Walk%d%s%d" % (k, name, (edge + 1) // 2), [mesh("box", look.pavement)],
                                pos=[px, 0.06, pz], rot=[0, round(heading, 2), 0],
                                scale=[WALK_OUT - ROAD_HALF, 0.12, SIDE_LENGTH]))
            # The side street's name on a plate at its near corner, read along the road.
            nx, nz, _ = place(level.road, s - WALK_OUT - 1.0, 0, sign * (WALK_OUT - 0.5))
            kids.append(furniture("Name%d%s" % (k, name), "name_plate_%d" % ((level.n + 2 * k + bit) % STREET_NAMES),
                                  nx, nz, h))
            level.keepout.append(Circle(nx, nz, 1.0))
            step = 5.0
            d = ROAD_HALF + 2
            while d < ROAD_HALF + SIDE_LENGTH + 6:
                kx, kz, _ = place(level.road, s, 0, sign * d)
                level.keepout.append(Circle(kx, kz, WALK_OUT + 0.5))
                d += step
    return kids


def street(level):
    """The level's "Traffic" object (a LEVEL_PARTS part)."""
    t = traffic_of(level.rec)
    lay, x0 = level.road, level_x(level.n)
    road = [[x0, 0, -BEHIND_START]] + [[round(x0 + p.x, 3), 0, round(p.z, 3)] for p in lay.samples]
    js = junctions(level)
    plan = {"type": "traffic_plan", "road": road, "seed": t.get("seed", level.n),
            "density": t.get("density", DENSITY), "pedestrians": t.get("pedestrians", PEDESTRIANS),
            "walk_offset": WALK_LINE}
    if js:
        plan.update({"junction_at": [round(s + BEHIND_START, 2) for s, _, _ in js],
                     "junction_lights": [1 if lit else 0 for _, lit, _ in js],
                     "junction_sides": [sides for _, _, sides in js], "side_length": SIDE_LENGTH})
    cross = crossings(level)
    if cross:
        plan["crossings"] = [round(s + BEHIND_START, 2) for s in cross]
    quiet = quiet_places(level)
    if quiet:
        plan["quiet"] = quiet
    return [obj("Traffic", [plan], side_streets(level, js) or None)]
