"""One level's root object: ground, road, walls, stop 1, the record's volumes, its finish (line,
fuel station or parking lot), the stop table's stops, approach zones, prompts, route and sights.

A new kind of thing in every level is a function (level) -> list of objects, added to LEVEL_PARTS
or called from the part it belongs with; `Level` carries what the parts share."""
from dataclasses import dataclass, field
from typing import NamedTuple, Optional

from .layout import Layout, events_along, extended, place, road_layout
from .objects import box, mesh, obj, trigger
from .passengers import bus_bay, stop_clearance, stop_group, stop_table_group
from .records import rec_of
from .road import (Bounds, bend_signs, level_walls, road_objects, route_objects, turn_prompts, volume, walls_bounds,
                   zebra)
from .scenery import CARRIAGEWAY, Circle, car, landmarks
from .signs import furniture, speed_sign
from .traffic import street, wall_gap
from .stops import Halt, approach_zones, check_finish_beyond_stops, halt_prompt, holds_the_bus, level_guide
from .world import CATCH_HALF, LANE, LEVEL_SPACING, MODE_LOOK, ROAD_HALF, WALK_OUT, WHITE, YELLOW, level_x, mode_of

PARKED_KINDS = ("car_saloon", "car_hatchback", "van")
CAR_COLOURS = [[0.7, 0.1, 0.1], [0.1, 0.3, 0.7], [0.85, 0.85, 0.85], [0.1, 0.1, 0.12], [0.2, 0.55, 0.3]]
BAY_BEYOND_END = 24.0  # m from the road's end to the parking bay's centre


class Lot(NamedTuple):
    """A parking lot's rectangle (x from x0 to x1, z from z0 to z1), from the level's origin."""
    x0: float
    x1: float
    z0: float
    z1: float


@dataclass
class Level:
    """A level while its root is built, and what the scene-wide parts need of it afterwards."""
    n: int
    rec: dict
    road: Layout                  # the drawn road
    route: Layout                 # the road, or for a parking level the road and its run into the bay
    events: dict                  # event name -> metres along the road
    root: str                     # the level root's scene path
    kids: list = field(default_factory=list)
    halts: list = field(default_factory=list)     # Halt of every place the bus is held
    keepout: list = field(default_factory=list)   # Circle kept free of scenery
    walkers: list = field(default_factory=list)   # paths of stop 1's walkers
    lot: Optional[Lot] = None
    bay: Optional[tuple] = None   # (x, z) of the parking bay's centre
    final: Optional[dict] = None  # the RoutePoint of the route's last point
    bounds: Optional[Bounds] = None  # the walls' lines as written

    def add_volume(self, name, tag, key, size, color=None, extra=None):
        """A volume across the road at event `key`; a halt too when its tag holds the bus."""
        self.kids.append(volume(name, tag, self.route, self.events[key], size, color, extra))
        if holds_the_bus(tag):
            self.halts.append(Halt(self.root + "/" + name, self.events[key], size[2], halt_prompt(tag), tag))


def build_layout(n):
    return road_layout(rec_of(n)["road"], "level_%02d.json" % n)


def new_level(n):
    lay = build_layout(n)
    return Level(n, rec_of(n), lay, lay, events_along(rec_of(n)["events"], lay.length), "/Levels/Level_%d" % n)


def level_root(level):
    """The level's root object, filled in by the parts in order."""
    for part in LEVEL_PARTS:
        level.kids += part(level) or []
    components = [level_guide(level_goals(level))]
    if "speed_limit_kmh" in level.rec:
        # The game marks down every second driven more than a little over it.
        components.append({"type": "speed_limit", "kmh": level.rec["speed_limit_kmh"]})
    if level.rec.get("light") == "dusk":
        # The day sky stands for the dusk one while this level is shown, with a low warm sun.
        components.append({"type": "level_light", "day": "/Sky/Day", "dusk": "/Sky/Dusk", "sun": "/dirlight"})
    return obj("Level_%d" % level.n, components, pos=[level_x(level.n), 0, 0], children=level.kids, active=False)


def ground_road_and_walls(level):
    lay, n = level.road, level.n
    ex, ez, _ = place(lay, lay.length)
    front = None
    if level.rec["finish"] == "parking":
        lx = ex + LANE
        level.lot = Lot(lx - 10, lx + 10, ez, ez + 34)
        front = level.lot.z1 + 10
    walls, fences, unrounded = level_walls(n, lay, front, wall_gap(level.rec))
    level.bounds = walls_bounds(walls)
    zmax = unrounded.front + 30
    ground = box("Ground", [0, -0.5, (zmax - 42) / 2], [2 * (LEVEL_SPACING / 2), 1, zmax + 42],
                 MODE_LOOK[mode_of(n)].ground)
    ground["components"].append({"type": "BoxCollider"})
    return [ground] + road_objects(n, lay) + [obj("Boundary", children=walls), obj("Fences", children=fences)]


def first_stop(level):
    """Stop 1 (the "pick" and "drop" events): its volumes, bays, crossing and walkers."""
    ev, lay = level.events, level.road
    if "pick" not in ev:
        return []
    level.add_volume("PickPoint1", "pickpoint1", "pick", [9, 4, 3])
    level.add_volume("Destination1", "destination1", "drop", [9, 4, 3],
                     extra=[{"type": "AudioSource", "clip": "chime", "enabled": False}])
    out = [bus_bay("BusBay_" + key, lay, ev[key]) for key in ("pick", "drop")]
    # A zebra crossing just ahead of where the bus halts for its passengers, bollards at its kerbs.
    at = min(ev["pick"] + 8, lay.length - 2)
    out.append(zebra("Crossing", lay, at))
    for k, (along, right) in enumerate(((-2.1, 5.1), (2.1, 5.1), (-2.1, -5.1), (2.1, -5.1))):
        bx, bz, _ = place(lay, at, along, right)
        out.append(furniture("Bollard%d" % k, "bollard", bx, bz, 0, [0.15, 0.16, 0.18]))
    if level.rec.get("walkers", 0):
        group, names = stop_group(level.n, lay, ev["pick"], ev["drop"], level.rec["walkers"], level.root)
        out.append(group)
        level.walkers = names
    level.keepout += [stop_clearance(lay, ev[key]) for key in ("pick", "drop")]
    return out


def record_volumes(level):
    """The record's "volumes": boxes across the road or floating arrows, and their `clear` circles."""
    ev, lay = level.events, level.road
    for v in level.rec.get("volumes", []):
        if v.get("shape") == "arrow":
            # A floating arrow along the lane, taken when driven through.
            x, z, h = place(lay, ev[v["at"]], 0, LANE)
            arrow = trigger(v["name"], v["tag"], [x, 1.2, z], [1.6, 1.6, 1.6])
            arrow["rotation"] = [0, round(h, 2), 0]
            arrow["children"] = [obj("Look", [mesh("arrow_marker", [1, 0.85, 0.1], emissive=True)],
                                     scale=[0.625, 0.625, 0.625])]
            level.kids.append(arrow)
        elif v.get("color"):
            # A line the level ends at (a coloured volume): the gantry over it shows where.
            level.add_volume(v["name"], v["tag"], v["at"], v["size"])
            level.kids.append(gantry("Gantry" + v["name"], level, ev[v["at"]]))
        else:
            level.add_volume(v["name"], v["tag"], v["at"], v["size"])
        for along, right, radius in v.get("clear", []):
            x, z, _ = place(lay, ev[v["at"]], along, right)
            level.keepout.append(Circle(x, z, float(radius)))
    return []


def finish(level):
    """The level's end: the finish line, the fuel station's volume or the parking lot."""
    kind = level.rec["finish"]
    if kind == "parking":
        return parking_lot(level)
    if kind == "refuel":
        # The bus halts beside the pumps on the kerb to its right.
        level.add_volume("Finish_32", "Finish_32", "finish32", [14, 4, 2])
        level.final = {"wait": True, "press": "/HUD/refuel_btn"}
        x, z, h = place(level.road, level.events["finish32"], 0, ROAD_HALF + 1.4)
        level.keepout.append(Circle(x, z, 3.5))
        return [furniture("PumpIsland", "pump_island", x, z, h)]
    level.add_volume("Finish", "finish", "finish", [14, 4, 2])
    return [gantry("FinishGantry", level, level.events["finish"])]


def gantry(name, level, s):
    """The finish gantry over the road at `s` m, its posts on the pavements."""
    x, z, h = place(level.road, s)
    level.keepout.append(Circle(x, z, 8.5))
    return furniture(name, "finish_gantry", x, z, h)


def speed_signs(level):
    """The limit the driving score holds the bus to, on a disc by the road after the start line."""
    kmh = level.rec.get("speed_limit_kmh")
    if not kmh:
        return []
    x, z, h = place(level.road, 12, 0, WALK_OUT - 0.6)
    level.keepout.append(Circle(x, z, 1.0))
    return [speed_sign("SpeedLimit", x, z, h, kmh)]


def parking_lot(level):
    """The lot beyond the road's end: its slab and lines, parked cars, and the bay the bus parks in.
    From here on the level's route runs on from the road's end into the bay's middle."""
    n, lay = level.n, level.road
    ex, ez, _ = place(lay, lay.length)
    lx0, lx1, lz0, lz1 = level.lot
    bz = ez + BAY_BEYOND_END
    slab = box("Lot", [(lx0 + lx1) / 2, 0.025, (lz0 + lz1) / 2], [lx1 - lx0, 0.05, lz1 - lz0], [0.26, 0.26, 0.28])
    slab["components"].append(CARRIAGEWAY)
    lines = [box("Line%d" % k, [ex + LANE + dxl, 0.06, bz], [0.15, 0.02, 13], WHITE)
             for k, dxl in enumerate((-7.5, -2.5, 2.5, 7.5))]
    lines.append(box("BackLine", [ex + LANE, 0.06, bz + 6.5], [15, 0.02, 0.15], WHITE))
    lines.append(box("BayMark", [ex + LANE, 0.06, bz - 4], [2.4, 0.02, 2.4], YELLOW))
    cars = [car("ParkedCar%d" % k, (ex + LANE + dxl, bz + 1.5), 0, CAR_COLOURS[(n + k) % 5],
                PARKED_KINDS[k * (n % 3)])
            for k, dxl in enumerate((-5.0, 5.0))]
    # Cars parked along the approach on the lot's edge make the bay harder to see.
    for k in range(level.rec.get("kerb_cars", 0)):
        side = -1 if k % 2 == 0 else 1
        cars.append(car("KerbCar%d" % k, (ex + LANE + side * 8.5, ez + 3 + 4.5 * (k // 2)), 0,
                        CAR_COLOURS[(n + 2 * k) % 5], PARKED_KINDS[(n + k) % 2]))
    bay = trigger("ParkingBay", None, [ex + LANE, 1.5, bz], [4.6, 3, 13],
                  extra=[{"type": "stay", "parkbtn": "/HUD/parkbtn/Park_%d" % n}])
    level.final = {"wait": True, "press": "/HUD/parkbtn/Park_%d" % n}
    level.route = extended(lay, BAY_BEYOND_END)
    level.bay = (ex + LANE, bz)
    # The bay's approach zones stand with the stops' (the level's "Approaches").
    level.bay_zones = bay_approach(level, ex, ez, bz)
    return [obj("ParkingLot", children=[slab] + lines + cars + bay_guidance(ex + LANE, ez, bz)), bay]


PARK_APPROACH = 30.0  # m of road before its end where the bus starts to slow for the bay
PARK_PROMPT = "PARKING BAY AHEAD - SLOW DOWN (VIEW: FROM ABOVE)"


def bay_guidance(x, ez, bz):
    """What leads the eye from the road's end into the bay: a dashed yellow line down the middle,
    the bay's outline in yellow, and a tall lit P sign behind it, seen from far up the road."""
    near, far = bz - 6.5, bz + 6.5
    dashes = [box("GuideDash%d" % k, [x, 0.065, ez + 1.0 + 3.0 * k], [0.25, 0.02, 1.6], YELLOW)
              for k in range(int((near - ez - 1.0) // 3.0))]
    outline = [box("BayEdgeL", [x - 2.3, 0.07, bz], [0.2, 0.02, 13], YELLOW),
               box("BayEdgeR", [x + 2.3, 0.07, bz], [0.2, 0.02, 13], YELLOW),
               box("BayEdgeNear", [x, 0.07, near], [4.8, 0.02, 0.2], YELLOW)]
    sign = [box("BaySignPost", [x, 2.0, far + 1.0], [0.15, 4.0, 0.15], [0.45, 0.45, 0.5]),
            obj("BaySign", [mesh("box", [0.1, 0.35, 0.85], emissive=True)], pos=[x, 4.3, far + 0.9],
                scale=[1.8, 1.8, 0.1]),
            obj("BaySignP", [mesh("box", [0.95, 0.95, 0.95], emissive=True)], pos=[x - 0.25, 4.3, far + 0.83],
                scale=[0.3, 1.3, 0.05]),
            obj("BaySignBowl", [mesh("box", [0.95, 0.95, 0.95], emissive=True)], pos=[x + 0.1, 4.6, far + 0.83],
                scale=[0.5, 0.6, 0.05])]
    return dashes + outline + sign


def bay_approach(level, ex, ez, bz):
    """The bay's approach, like a stop's: over the road's last stretch and the lot the bus is slowed
    smoothly, reaching walking pace at the bay's middle, and told why."""
    slow = {"type": "StopApproach", "stop": level.root + "/ParkingBay", "prompt": "/HUD/StopPrompt",
            "message": PARK_PROMPT, "walking_kmh": 6, "halt_short": 0}
    lay = level.road
    road = volume("ParkApproach", "approach", lay, lay.length - PARK_APPROACH / 2,
                  [2 * CATCH_HALF, 4, PARK_APPROACH], extra=[dict(slow)])
    lx0, lx1, _, _ = level.lot
    depth = bz + 6.5 - ez
    lot = trigger("ParkApproachLot", "approach", [(lx0 + lx1) / 2, 2, ez + depth / 2], [lx1 - lx0, 4, depth],
                  extra=[dict(slow)])
    return [road, lot]


def table_stops(level):
    """The stop table's stops (2 to 10) this level's record gives."""
    out = []
    for st in level.rec.get("stops", []):
        out.append(stop_table_group(level.n, level.route, level.events, st, level.keepout))
        k = st["stop"]
        level.halts.append(Halt("%s/Stop%d/PickPoint%d" % (level.root, k, k), level.events[st["pick"]], 3,
                                halt_prompt("pickpoint"), "pickpoint"))
        level.halts.append(Halt("%s/Stop%d/Destination%d" % (level.root, k, k), level.events[st["drop"]], 3,
                                halt_prompt("destination"), "destination"))
    check_finish_beyond_stops(level.n, level.rec, level.events, level.route, level.halts)
    return out


def approaches(level):
    zones = approach_zones(level.route, level.halts) + getattr(level, "bay_zones", [])
    return [obj("Approaches", children=zones or None)]


def level_goals(level):
    """Every halt, then the level's end where the bus drives to it (the finish line or the bay)."""
    goals = list(level.halts)
    if level.rec["finish"] == "finish":
        goals.append(Halt(level.root + "/Finish", level.events["finish"], 2, None, "finish"))
    elif level.rec["finish"] == "parking":
        goals.append(Halt(level.root + "/ParkingBay", level.route.length, 13, None, "bay"))
    return goals


def prompts_signs_and_route(level):
    lay = level.route
    return [obj("TurnPrompts", children=turn_prompts(lay, level.events) or None),
            obj("Signs", children=bend_signs(lay) or None),
            route_objects(lay, level.final)]


def sights(level):
    return landmarks(level.n, level.route, level.events, level.keepout)


# The parts of a level root, in the order they stand in it (the scene's order is part of its diff).
LEVEL_PARTS = (ground_road_and_walls, first_stop, record_volumes, finish, speed_signs, table_stops, approaches,
               prompts_signs_and_route, sights, street)
