"""What lies on and along a level's road: asphalt, kerbs and lines, the walls that fence the level
in, the lane's waypoints, trigger volumes across the road, bend signs and turn prompts."""
import math
from typing import NamedTuple

from .layout import offset, place
from .objects import mesh, obj, r3, trigger
from .scenery import CARRIAGEWAY, solid, solid_box_object
from .world import CATCH_HALF, LANE, MODE_LOOK, ROAD_HALF, STRIP_HALF, WALK_OUT, WHITE, YELLOW, mode_of

STREET_TILE = 50.0   # m of the "street" meshes (kerbs, lines, paving slabs)
BEND_TILE = 10.0     # m of "street_bend"
KERB_OUT = 4.6       # m: along the kerb, where a bend's side tiles should meet
PROMPT_LEAD = 25.0   # m before the first bend: clear of a stop volume standing just before it
HALT_CLEAR = 16.0    # m: a prompt stays this far from any place where the bus is held
SIGN_LEAD = 20.0     # m before a bend where its warning sign stands
FENCE_IN = 0.6       # m a fence stands inside its wall's line
WALL_THICK = 1.6     # m: a boundary wall reaches FENCE_IN + 0.2 m inside its line, past the fence


class Bounds(NamedTuple):
    """The walls' lines around a level (x of the sides, z of the back and front), from its origin."""
    left: float
    right: float
    back: float
    front: float


def slab(name, x0, z0, x1, z1, lat0, lat1, y, h, color, turns=(0.0, 0.0), kind="box"):
    """A flat box along the road between two centre-line samples, covering laterals lat0..lat1.

    `turns` are the heading changes (degrees, + right) at its start and end joints: each end is
    lengthened on a bend's outer side so neighbouring corners meet, and shortened on its inner side
    so no corner sticks out over the neighbour."""
    h_deg = math.degrees(math.atan2(x1 - x0, z1 - z0))
    length = math.hypot(x1 - x0, z1 - z0)
    ends = []
    for d in turns:
        if abs(d) < 1e-6:
            ends.append(0.0)
            continue
        sign = 1 if d > 0 else -1
        outward = max(-sign * lat0, -sign * lat1)
        ends.append(outward * math.tan(math.radians(abs(d) / 2)))
    length += ends[0] + ends[1]
    mid = (lat0 + lat1) / 2
    cx, cz = offset((x0 + x1) / 2, (z0 + z1) / 2, h_deg, (ends[1] - ends[0]) / 2, mid)
    return obj(name, [mesh(kind, color)], pos=[cx, y + h / 2, cz], rot=[0, round(h_deg, 2), 0],
               scale=r3([abs(lat1 - lat0), h, max(0.1, length)]))


def _bend(a, b):
    return ((b - a + 180) % 360) - 180


def road_objects(n, lay):
    """The groups "Road" (asphalt), "Markings" (lines, kerbs, paving) and "Pavement" (under bends)."""
    look = MODE_LOOK[mode_of(n)]
    road, marks, walks = [], [], []
    # A stretch behind the start line, so the bus starts on asphalt.
    pieces = [(0.0, -23.5, 0.0, 0.0, 0, 0)] + list(lay.pieces)
    heads = [math.degrees(math.atan2(p[2] - p[0], p[3] - p[1])) for p in pieces]
    dashed = mode_of(n) in (1, 3)  # town streets; the yellow roads of modes 2 and 4 keep a solid line
    under_c = [round(c * 0.86, 3) for c in look.pavement]  # shows only in the wedges of a bend
    # The asphalt's wear shading averages 0.9 of its colour: lifted to keep the road's tone.
    worn_c = [round(min(1.0, c / 0.9), 3) for c in look.road]
    for i, (x0, z0, x1, z1, turn, arc) in enumerate(pieces):
        turns = (_bend(heads[i - 1], heads[i]) if i > 0 else 0.0,
                 _bend(heads[i], heads[i + 1]) if i + 1 < len(pieces) else 0.0)
        road.append(slab("R%d" % i, x0, z0, x1, z1, -ROAD_HALF, ROAD_HALF, 0, 0.04, worn_c, turns, kind="asphalt"))
        road[-1]["components"].append(CARRIAGEWAY)
        if arc:
            # Under a bend, one slab across both sides fills the wedges between its side tiles.
            walks.append(slab("W%d" % i, x0, z0, x1, z1, -WALK_OUT, WALK_OUT, 0, 0.03, under_c, turns))
        h = math.degrees(math.atan2(x1 - x0, z1 - z0))
        length = math.hypot(x1 - x0, z1 - z0)
        if not arc and not dashed:
            marks.append(slab("C%d" % i, x0, z0, x1, z1, -0.1, 0.1, 0.045, 0.02, YELLOW))
        marks.extend(street_tiles(i, x0, z0, h, length, arc, turn, dashed, look.pavement))
    return [obj("Road", children=road), obj("Markings", children=marks), obj("Pavement", children=walks)]


def street_tiles(i, x0, z0, h, length, arc, direction, dashed, walk_c):
    """Kerbs, lines and paving along one road piece: one mesh a piece of a bend, one per ~50 m of
    a straight (stretched a little to fit, so the dashes stay near 3 m)."""
    if arc:
        return bend_tiles(i, x0, z0, h, length, arc, direction, walk_c)
    count = max(1, int(round(length / STREET_TILE)))
    each = length / count
    out = []
    for k in range(count):
        cx, cz = offset(x0, z0, h, each * (k + 0.5), 0)
        out.append(obj("S%d_%d" % (i, k), [mesh("street" if dashed else "street_plain", walk_c)],
                       pos=[cx, 0, cz], rot=[0, round(h, 2), 0], scale=[1, 1, r3([each / STREET_TILE])[0]]))
    return out


def bend_tiles(i, x0, z0, h, length, arc, direction, walk_c):
    """Each side of a bend is a tile of its own, as long as the arc's chord out at the kerb."""
    radius = length / (2 * math.sin(math.radians(arc) / 2))
    out = []
    for side in (1, -1):
        # A right turn's centre lies to the right: its right side is the inner one.
        side_len = length * (radius - side * direction * KERB_OUT) / radius
        cx, cz = offset(x0, z0, h, length / 2, 0)
        out.append(obj("S%d%s" % (i, "R" if side > 0 else "L"), [mesh("street_bend", walk_c)], pos=[cx, 0, cz],
                       rot=[0, round(h if side > 0 else h + 180, 2), 0],
                       scale=[1, 1, r3([side_len / BEND_TILE])[0]]))
    return out


def level_walls(n, lay, front=None, side_gap=None):
    """The boundary triggers (tagged "boundry") around the road with a fence inside each, and
    their Bounds. `front` moves the front wall further out (a parking lot beyond the road's end);
    `side_gap` (m) moves the side walls out from the road (room for side streets)."""
    x0, x1, _, z1 = lay.bounds()
    gap = side_gap or 13
    left = max(-STRIP_HALF, x0 - gap)
    right = min(STRIP_HALF, x1 + gap)
    normal_front = z1 + 14
    back = -18
    cx, w, length = (left + right) / 2, right - left, normal_front - back
    # The fences are solid and stand FENCE_IN inside the walls' lines: each wall reaches over its
    # fence, so a bus running into a fence has touched the boundary first.
    t = WALL_THICK
    walls = [
        trigger("Wall_L", "boundry", [left, 3, (normal_front + back) / 2], [t, 6, length]),
        trigger("Wall_R", "boundry", [right, 3, (normal_front + back) / 2], [t, 6, length]),
        trigger("Wall_Back", "boundry", [cx, 3, back], [w, 6, t]),
        trigger("Wall_Front", "boundry", [cx, 3, normal_front], [w, 6, t]),
    ]
    fence_c = MODE_LOOK[mode_of(n)].fence
    fences = [
        solid_box_object("Fence_L", [left + FENCE_IN, 0.8, (normal_front + back) / 2], [0.12, 1.6, length], fence_c),
        solid_box_object("Fence_R", [right - FENCE_IN, 0.8, (normal_front + back) / 2], [0.12, 1.6, length], fence_c),
        solid_box_object("Fence_Back", [cx, 0.8, back + FENCE_IN], [w, 1.6, 0.12], fence_c),
        solid_box_object("Fence_Front", [cx, 0.8, normal_front - FENCE_IN], [w, 1.6, 0.12], fence_c),
    ]
    if front is None:
        front = normal_front
    else:
        _move_front(walls, fences, back, front)
    return walls, fences, Bounds(left, right, back, front)


def _move_front(walls, fences, back, front):
    # Set as computed (not rounded as obj() rounds), as the committed scene has them.
    walls[3]["position"][2] = front
    for w in walls[:2]:
        w["position"][2] = (front + back) / 2
        w["scale"][2] = front - back
    fences[3]["position"][2] = front - 0.6
    for f in fences[:2]:
        f["position"][2] = (front + back) / 2
        f["scale"][2] = front - back


def walls_bounds(walls):
    """Bounds of the level from its wall objects (as written, so as rounded there)."""
    xs = [w["position"][0] for w in walls[:2]]
    return Bounds(xs[0], xs[1], walls[2]["position"][2], walls[3]["position"][2])


def route_objects(lay, final=None):
    """Waypoints of the right-hand lane every few metres; `final` is the RoutePoint of the last one."""
    pts = []
    s, k = 0.0, 0
    while True:
        x, z, h = lay.at(s)
        # Bends: the lane's own heading at this spot (looked up a metre on) places the point.
        x, z = offset(x, z, h, 0, LANE)
        ha = lay.at(min(lay.length, s + 6))[2]
        hb = lay.at(max(0, s - 6))[2]
        curv = abs(((ha - hb + 180) % 360) - 180)
        comps = []  # the autopilot slows for bends by itself, from the points' own geometry
        if s >= lay.length - 1e-6 and final:
            comps = [dict({"type": "RoutePoint"}, **final)]
        pts.append(obj("P%d" % k, comps or None, pos=[x, 0, z]))
        if s >= lay.length - 1e-6:
            break
        nxt = min([a for a in lay.arclen if a > s + 0.5] + [lay.length])
        s = min(nxt, s + (40.0 if curv <= 8 and lay.at(s + 1)[2] == h else 7.0))
        k += 1
    return obj("Route", children=pts)


def volume(name, tag, lay, s, size, color=None, extra=None, lateral=0.0, active=True):
    """A trigger across the road at s, at least wall to wall wide, turned with the road."""
    size = [max(size[0], 2 * CATCH_HALF)] + list(size[1:])
    x, z, h = lay.at(s)
    x, z = offset(x, z, h, 0, lateral)
    o = trigger(name, tag, [x, size[1] / 2, z], size, color, extra=extra, active=active)
    o["rotation"] = [0, round(h, 2), 0]
    return o


def zebra(name, lay, s):
    """A zebra crossing over the road at `s` m along it."""
    x, z, h = lay.at(s)
    return obj(name, [mesh("zebra", WHITE)], pos=[x, 0, z], rot=[0, round(h, 2), 0])


def bend_signs(lay):
    """A warning sign on the right-hand pavement before each bend, facing the driver."""
    out = []
    for i, p in enumerate(lay.pieces):
        if not p.arc or (i and lay.pieces[i - 1].arc):
            continue
        s = lay.arclen[i] - SIGN_LEAD
        if s < 10:
            continue
        x, z, h = place(lay, s, 0, 7.0)
        kind = "sign_bend_right" if p.direction > 0 else "sign_bend_left"
        out.append(obj("Bend%d" % len(out), [mesh(kind, [1, 1, 1])] + solid(kind), pos=[x, 0, z],
                       rot=[0, round(h + 180, 2), 0]))
    return out


def turn_prompts(lay, ev):
    """A marker tagged "LEFT" or "RIGHT" across the road before each bend, in the turning
    direction of the bend's first arc: before the first bend PROMPT_LEAD metres ahead of it, before
    later ones at the start of the straight leading to them. None where the bus halts over it (its
    prompt would repeat for the whole stop)."""
    out = []
    halts = list(ev.values())
    prev_end, k = 0.0, 0
    for i, p in enumerate(lay.pieces):
        start = lay.arclen[i]
        if not p.arc:
            continue
        before = lay.pieces[i - 1] if i else None
        if before is not None and not before.arc:
            s = start - PROMPT_LEAD if k == 0 else prev_end + 2.0
            if s > 4 and not any(s - 4 <= h <= s + HALT_CLEAR for h in halts):
                tag = "RIGHT" if p.direction > 0 else "LEFT"
                out.append(volume("Turn%d" % k, tag, lay, s, [9, 4, 2]))
            k += 1
        prev_end = lay.arclen[i + 1]
    return out
