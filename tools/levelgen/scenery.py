"""Scenery: the buildings, trees, lamps, hills and yards around each level's road (kept clear of
the road, the stops and the records' `clear` circles), and the sights the level texts speak of."""
import math
from typing import NamedTuple

from .layout import at_side, place
from .objects import box, mesh, obj, r3
from .world import LevelError
from .records import rec_of
from .sights import SIGHT_BOXES, footprint_radius, offset, road_clearance, sight, sight_solids
from .signs import SIGN_SOLIDS, furniture, line_number
from .signs import tree as tree_object
from .vehicles import VEHICLES, vehicle, vehicle_solids
from .world import LEVEL_SPACING, MODE_LOOK, STRIP_HALF, WHITE, level_x, mode_of


# ---------------------------------------------------------------------------
# What is solid: one record a kind of drawn thing, its static colliders in the unscaled frame of the
# object carrying its mesh, from the same numbers as the mesh (the unit box and block; the street
# furniture as src/platform/models/street_models.cpp builds it). What is drawn is what stops the
# bus, and the chase camera's pull-in ray sees the same shapes.


def solid_box(size=None, center=None):
    c = {"type": "BoxCollider"}
    if size is not None:
        c["size"] = r3(size)
    if center is not None:
        c["center"] = r3(center)
    return c


SOLIDS = {
    # The unit box or block (a building, a car's body, a container, a kiosk, a fence, a sign):
    # the object's own box. A cylinder (a trunk, a pole, a tower) stands in its box too.
    "box": [solid_box()],
    # A tree's crown, an ellipsoid: the capsule around it.
    "crown": [{"type": "CapsuleCollider", "radius": 0.5, "height": 1.0}],
    # Roof, glazed back, the two ends with their posts, and the sign on its post at the kerb.
    "bus_shelter": [solid_box([1.8, 0.14, 4.2], [0, 2.57, 0]), solid_box([0.14, 2.5, 4.0], [0.72, 1.25, 0]),
                    solid_box([1.52, 2.5, 0.08], [0, 1.25, -1.96]), solid_box([1.52, 2.5, 0.08], [0, 1.25, 1.96]),
                    solid_box([0.08, 3.0, 0.08], [-0.6, 1.5, 2.6]), solid_box([0.6, 0.6, 0.06], [-0.6, 2.75, 2.6])],
    # Foot, post, and the arm with the lamp's housing out over the road.
    "street_lamp": [solid_box([0.3, 0.5, 0.3], [0, 0.25, 0]), solid_box([0.16, 5.5, 0.16], [0, 3.25, 0]),
                    solid_box([1.6, 0.23, 0.4], [0.8, 5.835, 0])],
    # Post and plate.
    "road_sign": [solid_box([0.08, 2.2, 0.08], [0, 1.1, 0]), solid_box([0.9, 0.78, 0.03], [0, 2.29, 0.05])],
}
# Each modelled vehicle: its lower body, cabin and mirrors (tools/levelgen/vehicles.py).
SOLIDS.update({kind: vehicle_solids(kind) for kind in VEHICLES})
# Signs, trees and street furniture (tools/levelgen/signs.py); a bend sign stands as the warning sign does.
SOLIDS.update(SIGN_SOLIDS)
SOLIDS["sign_bend_left"] = SOLIDS["sign_bend_right"] = SOLIDS["road_sign"]
# The sights' models (tools/levelgen/sights.py).
SOLIDS.update({kind: sight_solids(kind) for kind in SIGHT_BOXES})


# Marks a road surface the bus may drive on: a wheel beyond every one of them is over a kerb.
CARRIAGEWAY = {"type": "carriageway"}


def solid(kind="box"):
    """The colliders of a drawn `kind` (a key of SOLIDS), to add to the object carrying its mesh."""
    return [dict(c) for c in SOLIDS[kind]]


def solid_box_object(name, pos, scale, color, **kw):
    """A drawn box that is solid (a fence, a sign, a canopy)."""
    o = box(name, pos, scale, color, **kw)
    o["components"] += solid()
    return o


class Circle(NamedTuple):
    """Ground kept free of scenery: centre (x, z) from the level's origin and radius, metres."""
    x: float
    z: float
    r: float


def building(name, pos, size, color, heading=0.0, roof=None, roof_kind="box"):
    """A block standing on the ground with a cap or a sloped roof."""
    w, hgt, d = size
    kids = []
    if roof:
        if roof_kind == "wedge":
            kids.append(obj("Roof", [mesh("wedge", roof)] + solid(), pos=[0, 0.5 + 0.12, 0], scale=[1.02, 0.25, 1.02]))
        else:
            kids.append(obj("Roof", [mesh("box", roof)] + solid(), pos=[0, 0.5 + 0.02, 0], scale=[1.04, 0.04, 1.04]))
    # Window grids: tall blocks get five storeys over the shops, low ones two.
    kind = "building" if hgt >= 10 else "building_low"
    return obj(name, [mesh(kind, color, shadow=True)] + solid(), kids, pos=[pos[0], hgt / 2, pos[1]],
               rot=[0, round(heading, 2), 0], scale=[w, hgt, d])


def car(name, pos, heading, color, kind="car_saloon"):
    """A parked car (or van, taxi) on its wheels, solid as drawn."""
    return vehicle(name, kind, [pos[0], 0, pos[1]], heading, color)


def coach(name, pos, heading, color):
    return obj(name, [mesh("box", color)] + solid(),
               [solid_box_object("Glass", [0, 0.22, 0], [1.02, 0.3, 0.86], [0.15, 0.2, 0.3])],
               pos=[pos[0], 1.52, pos[1]], rot=[0, round(heading, 2), 0], scale=[2.5, 3.0, 11])


def shelter(name, x, z, h, line=None):
    """A glazed bus shelter on the pavement with its bus-stop sign at the kerb, open to the road;
    the sign shows the number of the `line` that stops there."""
    return obj(name, [mesh("bus_shelter", [0.3, 0.35, 0.4])] + solid("bus_shelter"),
               line_number(line) if line else None, pos=[x, 0, z], rot=[0, round(h, 2), 0])


def street_lamp(name, x, z, road_heading, side):
    """A lamp post on the pavement leaning over the road, with the pool of light it casts at night
    (drawn only then). `side` +1 stands it right of the road, -1 left."""
    yaw = road_heading + (180 if side > 0 else 0)
    pool = obj("Pool", [mesh("cylinder", [1.0, 0.85, 0.55, 0.22], emissive=True), {"type": "NightOnly"}],
               [obj("Core", [mesh("cylinder", [1.0, 0.88, 0.6, 0.25], emissive=True), {"type": "NightOnly"}],
                    scale=[0.55, 1, 0.55])],
               pos=[1.8, 0.06, 0], scale=[7, 0.01, 7])
    return obj(name, [mesh("street_lamp", [1, 1, 1])] + solid("street_lamp"), [pool], pos=[x, 0, z],
               rot=[0, round(yaw, 2), 0])


# ---------------------------------------------------------------------------
# Sights: one builder a kind; each returns the object and the circle it keeps.


def police_station(lay, rec, p, h, at):
    return obj("PoliceStation", children=[
        building("Block", (p[0], p[2]), [10, 7, 12], [0.85, 0.88, 0.95], h, roof=[0.1, 0.2, 0.6]),
        solid_box_object("Sign", [p[0], 7.6, p[2]], [6, 1.2, 0.3], [0.1, 0.25, 0.8])]), Circle(p[0], p[2], 10)


def fuel_station(lay, rec, p, h, at):
    # The canopy spans the road over the pump on the kerb, its posts on the pavements.
    station = sight("Station", "fuel_station", p, h, [0.95, 0.9, 0.8])
    c = offset(p, h, 7.5, -4.5)
    return obj("FuelStation", children=[station]), Circle(c[0], c[2], 16)


def burning_house(lay, rec, p, h, at):
    return building("BurningHouse", (p[0], p[2]), [9, 6, 9], [0.45, 0.35, 0.3], h, roof=[0.2, 0.15, 0.12],
                    roof_kind="wedge"), Circle(p[0], p[2], 9)


def gym(lay, rec, p, h, at):
    return obj("Gym", children=[sight("Hall", "gym", p, h, [0.3, 0.6, 0.9])]), Circle(p[0], p[2], 12)


def coach_park(lay, rec, p, h, at):
    # The bus park lies beside the road at `at`, on the side with room for it.
    x_end = lay.at(at)[0]
    x0, x1, _, _ = lay.bounds()
    side = -1 if (x_end - (x0 - 13)) > ((x1 + 13) - x_end) else 1
    p, h = at_side(lay, at, rec["along"], side * rec["right"])
    coaches = [coach("Coach%d" % k, (p[0] + dx, p[2]), 0, c)
               for k, (dx, c) in enumerate(((-5, [0.9, 0.9, 0.9]), (0, [0.2, 0.5, 0.8]), (5, [0.9, 0.6, 0.1])))]
    lines = [box("Bay%d" % k, [p[0] + dx, 0.03, p[2]], [0.15, 0.02, 13], WHITE)
             for k, dx in enumerate((-7.5, -2.5, 2.5, 7.5))]
    apron = box("Apron", [p[0], 0.01, p[2]], [17, 0.02, 16], [0.3, 0.3, 0.32])
    apron["components"].append(CARRIAGEWAY)
    return obj("CoachPark", children=[apron] + lines + coaches), Circle(p[0], p[2], 12)


def hospital(lay, rec, p, h, at):
    return obj("Hospital", children=[sight("Block", "hospital", p, h, [0.96, 0.96, 0.95])]), \
        Circle(p[0], p[2], footprint_radius("hospital"))


def school(lay, rec, p, h, at):
    stripes = []
    for k in range(5):
        sp, sh = at_side(lay, at, 3, -3.6 + 1.8 * k, 0.055)
        stripes.append(obj("Zebra%d" % k, [mesh("box", WHITE)], pos=sp, rot=[0, round(sh, 2), 0],
                           scale=[0.9, 0.02, 3]))
    return obj("School", children=[sight("Block", "school", p, h, [0.95, 0.8, 0.45])] + stripes), \
        Circle(p[0], p[2], footprint_radius("school"))


def taxi_rank(lay, rec, p, h, at):
    taxis = [car("Taxi%d" % k, (p[0], p[2] + 5.5 * k), h, [0.95, 0.8, 0.1], "taxi") for k in range(3)]
    return obj("TaxiRank", children=taxis), Circle(p[0], p[2], 10)


def airport(lay, rec, p, h, at):
    # The terminal faces the road; the tower stands before it, an airliner parked beyond it.
    tower = offset(p, h, *TOWER_AT)
    dx, dz, turn, scale = AIRLINER_PARKED
    plane = offset(p, h, dx, dz)
    airliner = sight("Airliner", "airliner", plane, h + turn, [0.15, 0.35, 0.75])
    airliner["scale"] = [scale] * 3
    return obj("Airport", children=[
        sight("Terminal", "airport_terminal", p, h, [0.75, 0.85, 0.95]),
        sight("Tower", "control_tower", tower, h, [0.85, 0.85, 0.85]), airliner]), \
        [Circle(p[0], p[2], 18), Circle(tower[0], tower[2], 4),
         Circle(plane[0], plane[2], scale * footprint_radius("airliner"))]


# Where the tower and the parked airliner (a regional jet: the model at 0.7) stand from the
# terminal: metres right and ahead, the airliner's turn and scale.
TOWER_AT = (12.0, -19.0)
AIRLINER_PARKED = (16.0, 30.0, 180.0, 0.7)


def crane_site(lay, rec, p, h, at):
    """Hoarding round a frame going up, and the tower crane whose jib reaches over the road."""
    crane = offset(p, h, CRANE_IN_SITE[0], CRANE_IN_SITE[1])
    return obj("CraneSite", children=[sight("Site", "building_site", p, h, [1, 1, 1]),
                                      sight("Crane", "tower_crane", crane, h, [1, 1, 1])]), \
        Circle(p[0], p[2], footprint_radius("building_site"))


# The crane's mast in the site (right, ahead of the site's middle).
CRANE_IN_SITE = (-6.0, 0.0)


SIGHTS = {"police_station": police_station, "fuel_station": fuel_station, "burning_house": burning_house,
          "gym": gym, "coach_park": coach_park, "hospital": hospital, "school": school, "taxi_rank": taxi_rank,
          "airport": airport, "crane_site": crane_site}
SIGHT_KINDS = tuple(SIGHTS)


def landmarks(n, lay, ev, keepout):
    """The sights of the level's record beside their events; each adds the circle it keeps to `keepout`."""
    out = []
    for rec in rec_of(n).get("sights", []):
        kind, at = rec["kind"], ev[rec["at"]]
        p, h = at_side(lay, at, rec["along"], rec["right"])
        if kind not in SIGHTS:
            raise LevelError("level_%02d.json: no sight of kind \"%s\" (known: %s)" % (n, kind, ", ".join(SIGHT_KINDS)))
        o, circle = SIGHTS[kind](lay, rec, p, h, at)
        keep_off_road(n, lay, o)
        out.append(o)
        keepout.extend(circle if isinstance(circle, list) else [circle])
    return out


def keep_off_road(n, lay, o):
    """Refuses a sight whose model stands on the road (what hangs above the buses may reach over it)."""
    for part in [o] + o.get("children", []):
        kinds = [c.get("mesh") for c in part.get("components", []) if c.get("mesh") in SIGHT_BOXES]
        if not kinds:
            continue
        gap = road_clearance(lay, kinds[0], part["position"], part.get("rotation", [0, 0, 0])[1],
                             part.get("scale", [1, 1, 1])[0])
        if gap < 0:
            raise LevelError("level_%02d.json: sights: %s (%s) stands %.1f m onto the road; move it with its "
                             "\"along\" or \"right\"" % (n, part["name"], kinds[0], -gap))


# ---------------------------------------------------------------------------
# Decor: the filler around the road, placed where it is clear.


class Clearance:
    """Where scenery may stand in one level: inside the strip and the walls' reach, off the road
    by a gap, and outside every kept circle and every piece already placed."""

    def __init__(self, lay, keepout, front):
        self.lay, self.keepout, self.front = lay, keepout, front
        self.placed = []

    def free(self, x, z, r, road_gap):
        if x - r < -STRIP_HALF or x + r > STRIP_HALF or z - r < -40 or z + r > self.front + 25:
            return False
        if self.lay.distance(x, z) < road_gap + r:
            return False
        if any(math.hypot(x - a, z - b) < r + c for a, b, c in self.keepout + self.placed):
            return False
        return True

    def take(self, x, z, r):
        self.placed.append(Circle(x, z, r))


PALETTES = {1: [[0.82, 0.72, 0.56], [0.7, 0.42, 0.32], [0.88, 0.86, 0.8], [0.6, 0.62, 0.66]],
            2: [[0.42, 0.5, 0.62], [0.58, 0.6, 0.62], [0.7, 0.55, 0.4], [0.35, 0.42, 0.38]],
            3: [[0.85, 0.8, 0.7], [0.6, 0.7, 0.75], [0.8, 0.55, 0.45]],
            4: [[0.95, 0.85, 0.7], [0.9, 0.6, 0.55], [0.65, 0.82, 0.8]]}


def decor(n, lay, keepout, lot, bounds):
    """Buildings, trees and lamps around the level's road, kept clear of the road and the level's sights."""
    ko = list(keepout)
    if lot:
        ko.append(Circle((lot.x0 + lot.x1) / 2, (lot.z0 + lot.z1) / 2, 18.0))
    room = Clearance(lay, ko, bounds.front)
    out = decor_buildings(n, lay, room, lot is not None)
    out += decor_trees_and_lamps(n, lay, room)
    if mode_of(n) == 4:
        out += decor_hills(n, lay, room)
    if mode_of(n) == 2:
        out += decor_containers(n, lay, room)
    return out


def decor_buildings(n, lay, room, has_lot):
    """Blocks every 30 m on both sides, in the first or second row back that is clear."""
    mode = mode_of(n)
    rng = (n * 7919) % 1000
    pal = PALETTES[mode]
    out = []
    s, k = 6.0, 0
    while s < lay.length + (30 if has_lot else 0):
        for side in (-1, 1):
            k += 1
            size = 9 + (rng + 13 * k) % 6
            for lat in (8.5 + size / 1.4, 8.5 + size / 1.4 + 16):
                x, z, h = place(lay, min(s, lay.length), max(0.0, s - lay.length), side * lat)
                r = size / 1.4
                if not room.free(x, z, r, 7.0) or (mode == 4 and k % 3 != 0):
                    continue
                room.take(x, z, r)
                hgt = {1: 10 + (rng + 17 * k) % 26, 2: 5 + (rng + 5 * k) % 7, 3: 4 + (rng + 3 * k) % 6,
                       4: 6 + (rng + 7 * k + 4 * (k // 9)) % 9}[mode]
                c = pal[(k + n) % len(pal)]
                out.append(decor_building(mode, k, "B%d_%d" % (n, len(room.placed)), x, z, h, size, hgt, c))
                break
        s += 30
    return out


# The modelled kinds of building (src/platform/models/building_models.cpp): the walls' footprint
# and roof (w, h, d) they are scaled from, and the extent of all their parts (awnings, cornices,
# balconies, roofs), from which the one collider is built.
BUILDINGS = {"block_shops": ((12.0, 13.0, 12.0), (7.2, 14.0, 6.3)), "block_flats": ((12.0, 19.5, 12.0), (6.9, 20.3, 6.9)),
             "block_offices": ((14.0, 31.0, 14.0), (7.04, 31.0, 7.04)),
             "warehouse": ((18.0, 8.0, 14.0), (9.2, 8.0, 7.2)), "factory": ((16.0, 11.5, 12.0), (8.16, 11.5, 6.16)),
             "shop_low": ((14.0, 5.5, 10.0), (8.5, 6.3, 5.03)), "house": ((9.0, 8.6, 8.0), (4.8, 8.6, 4.3)),
             "barn": ((10.0, 8.2, 14.0), (5.4, 8.2, 7.4))}
SOLIDS.update({kind: [solid_box([2 * e[0], e[1], 2 * e[2]], [0, e[1] / 2, 0])] for kind, (_, e) in BUILDINGS.items()})


def building_kind(mode, k, hgt):
    """Which kind a block of the mode is, from its place in the street and its height."""
    if mode == 1:
        return "block_shops" if hgt < 16 else "block_flats" if hgt < 25 else "block_offices"
    if mode == 2:
        return ("warehouse", "factory", "warehouse")[k % 3]
    if mode == 3:
        return ("shop_low", "house", "block_shops", "house")[k % 4]
    return ("house", "barn", "house")[(k // 3) % 3]  # (the country has a block every third place)


def modelled_building(name, kind, x, z, h, size, hgt, c):
    """A block of `kind`, its footprint scaled to `size` along the street and its height to `hgt`."""
    (w, bh, d), _ = BUILDINGS[kind]
    # Within a quarter of the model's own size either way, so its doors and windows stay believable.
    sx = min(max(size / max(w, d), 0.8), 1.25)
    sy = min(max(hgt / bh, 0.75), 1.3)
    return obj(name, [mesh(kind, c, shadow=True)] + solid(kind), pos=[x, 0, z], rot=[0, round(h, 2), 0],
               scale=[sx, sy, sx])


def decor_building(mode, k, name, x, z, h, size, hgt, c):
    kind = building_kind(mode, k, hgt)
    o = modelled_building(name, kind, x, z, h, size, hgt, c)
    if kind == "factory":
        # The factory's chimney beside it.
        return obj(name, children=[dict(o, name="Hall"),
                                   obj("Chimney", [mesh("cylinder", [0.45, 0.4, 0.38])] + solid(),
                                       pos=[x + 2, hgt + 4, z + 1], scale=[1.2, 8, 1.2])])
    return o


BIN_COLOURS = [[0.15, 0.35, 0.2], [0.25, 0.27, 0.3], [0.55, 0.15, 0.12]]


def decor_trees_and_lamps(n, lay, room):
    """Trees along the pavement (towns and country) and a lamp every few of them."""
    mode = mode_of(n)
    out = []
    s, k = 4.0, 0
    while s < lay.length:
        for side in (-1, 1):
            k += 1
            for extra in ([0.0] if mode != 4 or k % 2 else [0.0, 5.0]):
                x, z, h = place(lay, s + (6 if side > 0 else 0), 0, side * (9.6 + extra))
                if mode in (1, 3, 4) and room.free(x, z, 1.6, 7.5):
                    room.take(x, z, 1.6)
                    out.append(tree("T%d_%d_%d" % (n, k, extra), x, z, mode, k + int(extra)))
            lx, lz, lh = place(lay, s + 12, 0, side * 6.8)
            if k % 4 == 0 and room.free(lx, lz, 0.4, 6.0):
                out.append(street_lamp("L%d_%d" % (n, k), lx, lz, lh, side))
            # A bench facing the road with a bin beside it, on the town pavements.
            bx, bz, bh = place(lay, s + 20, 0, side * 7.0)
            cx, cz, _ = place(lay, s + 21.4, 0, side * 7.0)
            if mode in (1, 3) and k % 4 == 2 and room.free(bx, bz, 1.0, 6.0) and room.free(cx, cz, 0.4, 6.0):
                room.take(bx, bz, 1.0)
                room.take(cx, cz, 0.4)
                out.append(furniture("Bench%d_%d" % (n, k), "bench", bx, bz, bh - 90 * side))
                out.append(furniture("Bin%d_%d" % (n, k), "litter_bin", cx, cz, bh, BIN_COLOURS[k % 3]))
        s += 30 if mode != 2 else 45
    return out


# The kinds of tree each mode plants, in turn, and their greens.
TREES_OF_MODE = {1: ("tree_broad",), 2: ("tree_broad",), 3: ("tree_broad", "tree_birch", "tree_broad"),
                 4: ("tree_conifer", "tree_broad", "tree_conifer", "tree_birch")}
CROWNS = [[0.2, 0.5, 0.2], [0.25, 0.55, 0.18], [0.3, 0.52, 0.22]]


def tree(name, x, z, mode, k=0):
    kinds = TREES_OF_MODE[mode]
    crown = CROWNS[k % len(CROWNS)] if mode != 4 else [0.25, 0.6, 0.2]
    return tree_object(name, x, z, kinds[k % len(kinds)], crown)


def decor_hills(n, lay, room):
    """Green hills beyond the fences, sunk into the ground so they never float."""
    out = []
    for k in range(3):
        side = -1 if (k + n) % 2 else 1
        z = 60 + k * max(60.0, lay.length / 3)
        if not room.free(side * (STRIP_HALF - 2), z, 6, 2):
            continue
        out.append(obj("Hill%d_%d" % (n, k), [mesh("sphere", [0.3, 0.5, 0.27])],
                       pos=[side * (STRIP_HALF - 2), -6, z], scale=[10, 20, 40]))
    return out


CONTAINER_COLOURS = [[0.75, 0.2, 0.15], [0.15, 0.45, 0.7], [0.2, 0.6, 0.35], [0.85, 0.6, 0.1]]


def decor_containers(n, lay, room):
    """Stacked shipping containers in the yards."""
    out = []
    for k in range(6):
        x, z, h = place(lay, 20 + k * lay.length / 6, 0, (-1 if k % 2 else 1) * 13)
        if room.free(x, z, 4, 7.5):
            room.take(x, z, 4)
            cols = CONTAINER_COLOURS
            out.append(obj("C%d_%d" % (n, k), [mesh("box", cols[k % 4])] + solid(),
                           [obj("Top", [mesh("box", cols[(k + 1) % 4])] + solid(), pos=[0.05, 1.0, 0],
                                scale=[0.95, 1, 1])],
                           pos=[x, 1.3, z], rot=[0, round(h, 2), 0], scale=[2.4, 2.6, 6]))
    return out


# ---------------------------------------------------------------------------
# The environment groups the level controller shows by mode.

ENVIRONMENT_LEVELS = {"scene1": range(1, 11), "scene2": range(11, 21), "scene3": range(21, 31),
                      "Environmnt_mode4": range(31, 41)}


def environment(levels):
    """"Environment": each mode's group (its land and every level's decor), the cross street and
    the kiosks. `levels` maps a level number to its built Level."""
    envs = {name: environment_group(name, lv, levels) for name, lv in ENVIRONMENT_LEVELS.items()}
    return obj("Environment", children=[envs["scene1"], cross_street(levels), envs["scene2"], envs["scene3"],
                                        envs["Environmnt_mode4"], kiosks(levels)])


def environment_group(name, lv, levels):
    lv = list(lv)
    look = MODE_LOOK[mode_of(lv[0])].ground
    far = max(levels[n].bounds.front for n in lv) + 60
    base = box("Land", [(level_x(lv[0]) + level_x(lv[-1])) / 2, -0.45, far / 2 - 40],
               [level_x(lv[-1]) - level_x(lv[0]) + LEVEL_SPACING, 0.3, far + 80],
               [look[0] * 0.95, look[1] * 0.95, look[2] * 0.95])
    kids = [base]
    for n in lv:
        level = levels[n]
        kids.append(obj("Around%d" % n, pos=[level_x(n), 0, 0],
                        children=decor(n, level.road, level.keepout, level.lot, level.bounds) or None))
    return obj(name, children=kids)


def cross_street(levels):
    """The cross street behind the start line of the levels that show it."""
    rings = [box("Ring_%d" % n, [level_x(n), 0.02, -28], [LEVEL_SPACING, 0.04, 9], [0.22, 0.22, 0.24])
             for n in sorted(levels) if rec_of(n).get("cross_street")]
    for r in rings:
        r["components"].append(CARRIAGEWAY)
    return obj("scene1road", children=rings)


def kiosks(levels):
    """A kiosk beside the road's end in the levels that show it."""
    out = []
    for n in [n for n in sorted(levels) if rec_of(n).get("kiosk")]:
        lay = levels[n].road
        x, z, h = place(lay, lay.length, 6, -11)
        out.append(obj("Cube_%d" % n, [mesh("box", [0.9, 0.3, 0.5])] + solid(),
                       [solid_box_object("Awning", [0, 0.55, -0.1], [1.2, 0.1, 1.3], [1, 1, 1])],
                       pos=[level_x(n) + x, 1.5, z], rot=[0, round(h, 2), 0], scale=[3, 3, 3]))
    return obj("cube", children=out)
