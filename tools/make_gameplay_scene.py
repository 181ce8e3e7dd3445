#!/usr/bin/env python3
"""Writes assets/scenes/gameplay.json, the driving scene with its forty levels, from the level
records in assets/levels/ (one JSON file a level; assets/levels/README.md says what each field
means), and the rewards of those records into the result screen's assets/scenes/failcomplete.json.

Every level lies at its own place along x (level N at (N - 1) * 100 m) and keeps within 48 m of
it. Its road is a centre line drawn by a turtle from the record's "road" (straights and bends);
the bus keeps to the right-hand lane, whose waypoints are the level's "Route" (P0..Pn, the last
one a RoutePoint saying where to stop and which button to press). Along the road sit the level's
volumes (stops, signs, alerts, cut-scene markers, finish or parking bay), walled in by triggers
tagged "boundry" with fences along them. Scenery (buildings, trees, lamps) of each mode stands in
its environment group, placed clear of every road, stop and sight.

The output depends on the level records and this file only, and is written one scene object a
line (small groups of them on one line) so that a change to a level shows as a short diff.

    tools/make_gameplay_scene.py                 rewrite both scene files in assets/scenes/
    tools/make_gameplay_scene.py --out-dir DIR   write them into DIR instead
    tools/make_gameplay_scene.py --out-dir DIR --check
                                                 ... and exit 1 when they differ from the committed ones
    tools/make_gameplay_scene.py --format-levels lay the level records out the usual way
"""
import argparse
import glob
import json
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS_DIR = os.path.join(ROOT, "assets", "levels")
SCENES_DIR = os.path.join(ROOT, "assets", "scenes")

LEVELS = 40
BUSES = 7
LEVEL_SPACING = 100.0  # m between the origins of two levels along x
START_Y = 0.0          # m: a bus object's origin is where its wheels meet the ground
BUS_COLOURS = [[0.9, 0.75, 0.1], [0.85, 0.2, 0.15], [0.2, 0.45, 0.85], [0.2, 0.7, 0.3],
               [0.95, 0.95, 0.95], [0.6, 0.3, 0.7], [0.95, 0.5, 0.1]]
# Waiting passengers' boarding names (the stop answers compare object names).
BOARDING_NAMES = ["Civilian_Female02", "Civilian_Female021", "Civilian_Female01", "Civilian_Male01",
                  "Model_F_Grandmother", "Civilian_Mother", "Model_M_Salesman_01", "Civilian_Mother1",
                  "NewsReader", "Prisoner_02"]


def dumps(value, width=110, indent=0, lead=0, step=2):
    """JSON text that keeps a value on one line when it fits in `width` and otherwise puts each
    of its items on a line of its own; `lead` is what already stands on the first line."""
    flat = json.dumps(value, separators=(", ", ": "), ensure_ascii=False)
    if indent + lead + len(flat) <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + step)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + dumps(v, width, indent + step, len(key), step))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, width, indent + step, 0, step) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def compact(value):
    return json.dumps(value, separators=(", ", ": "), ensure_ascii=False)


def scene_text(scene, width=160):
    """The scene with one object a line: its own fields and components, then its children on the
    lines below, indented one space a level. Components that do not fit on the line get one each."""
    lines = ['{"objects": [']

    def emit(o, depth, last):
        ind = " " * depth
        head = compact({k: v for k, v in o.items() if k not in ("components", "children")})[:-1]
        comps, kids = o.get("components"), o.get("children")
        end = "}" + ("" if last else ",")
        if comps:
            flat = compact(comps)
            if len(ind) + len(head) + len(flat) <= width:
                head += ', "components": ' + flat
            else:
                lines.append(ind + head + ', "components": [')
                for i, c in enumerate(comps):
                    lines.append(ind + "  " + compact(c) + ("," if i + 1 < len(comps) else ""))
                head = ind + " ]"
                ind = ""
        if kids:
            lines.append(ind + head + ', "children": [')
            for i, k in enumerate(kids):
                emit(k, depth + 1, i + 1 == len(kids))
            lines[-1] += "]" + end
        else:
            lines.append(ind + head + end)

    for i, o in enumerate(scene["objects"]):
        emit(o, 1, i + 1 == len(scene["objects"]))
    lines.append("]}")
    return "\n".join(lines) + "\n"


def record_text(rec):
    """A level record as the files in assets/levels/ lay it out."""
    return dumps(rec, width=100) + "\n"


class LevelError(Exception):
    pass


def load_levels(folder=LEVELS_DIR):
    """The level records, keyed by level number; every problem of the folder in one message."""
    recs, problems, stops_seen = {}, [], {}
    for path in sorted(glob.glob(os.path.join(folder, "level_*.json"))):
        name = os.path.basename(path)
        try:
            with open(path, encoding="utf-8") as fh:
                rec = json.load(fh)
        except (OSError, ValueError) as e:
            problems.append("%s: %s" % (name, e))
            continue
        n = rec.get("level") if isinstance(rec, dict) else None
        if not isinstance(n, int) or not 1 <= n <= LEVELS:
            problems.append("%s: \"level\" must be a number from 1 to %d" % (name, LEVELS))
            continue
        if n in recs:
            problems.append("%s: level %d is also in another file" % (name, n))
            continue
        if rec.get("mode") != (n - 1) // 10 + 1:
            problems.append("%s: level %d belongs to mode %d (the game picks a mode's scenery by level number)"
                            % (name, n, (n - 1) // 10 + 1))
        for key in ("road", "events", "finish", "reward"):
            if key not in rec:
                problems.append("%s: missing \"%s\"" % (name, key))
        if rec.get("finish") not in ("finish", "refuel", "parking"):
            problems.append("%s: \"finish\" must be \"finish\", \"refuel\" or \"parking\"" % name)
        for k, v in rec.get("events", {}).items():
            if not isinstance(v, (int, float)) and not re.fullmatch(r"end[+-]\d+(\.\d+)?|\d+(\.\d+)?%", str(v)):
                problems.append("%s: event \"%s\": %r is not metres, \"end-M\", \"end+M\" or \"P%%\"" % (name, k, v))
        refs = [v.get("at") for v in rec.get("volumes", [])] + [v.get("at") for v in rec.get("sights", [])] + \
            [v.get("at") for v in rec.get("placements", {}).values()]
        for r in refs:
            if r not in rec.get("events", {}):
                problems.append("%s: \"at\": no event \"%s\"" % (name, r))
        for st in rec.get("stops", []):
            if st.get("stop") not in range(2, 11):
                problems.append("%s: stops: \"stop\" must be 2 to 10 (stop 1 is the \"pick\"/\"drop\" events)" % name)
            elif st["stop"] in stops_seen:
                problems.append("%s: stop %d is also given in %s" % (name, st["stop"], stops_seen[st["stop"]]))
            else:
                stops_seen[st["stop"]] = name
            for key in ("pick", "drop"):
                if st.get(key) not in rec.get("events", {}):
                    problems.append("%s: stops: \"%s\": no event \"%s\"" % (name, key, st.get(key)))
        recs[n] = rec
    for n in range(1, LEVELS + 1):
        if n not in recs and not any(p.startswith("level_%02d" % n) for p in problems):
            problems.append("no record for level %d (assets/levels/level_%02d.json)" % (n, n))
    if problems:
        raise LevelError("\n".join(problems))
    return recs


RECORDS = {}


def rec_of(n):
    return RECORDS[n]


def placement(name):
    """(level, placement) of a named cut-scene object: which level's record places it."""
    for n, rec in RECORDS.items():
        if name in rec.get("placements", {}):
            return n, rec["placements"][name]
    raise LevelError("no level record places \"%s\"" % name)


# ---------------------------------------------------------------------------
# Level layouts: each level's road is a centre line drawn by a turtle (straights
# and arcs); the bus keeps to the right-hand lane, which is the autopilot's route.


ROAD_HALF = 4.5        # m from the road's centre line to its edge
WALK_OUT = 7.5         # m from the centre line to the outer edge of the pavement
LANE = 2.25            # m: the right-hand lane's centre, right of the centre line
ARC_STEP = 30.0        # degrees of heading per road piece in a bend
STRIP_HALF = 48.0      # m: everything of a level stays within this of its x
TURN_RADIUS = 17.0     # m of a right-angle bend's centre line
BEND_RADIUS = 32.0     # m of a 45-degree bend's centre line


class Layout:
    """Samples of one level's road: (x, z, heading degrees, arc radius or 0) along its length."""

    def __init__(self):
        self.samples = [(0.0, 0.0, 0.0, 0.0)]
        self.pieces = []   # (x0, z0, x1, z1, heading, is_arc)
        self.length = 0.0
        self.arclen = [0.0]

    def _add(self, x, z, h, r, arc, direction=0):
        x0, z0, _, _ = self.samples[-1]
        self.pieces.append((x0, z0, x, z, direction, arc))
        self.length += math.hypot(x - x0, z - z0)
        self.samples.append((x, z, h, r))
        self.arclen.append(self.length)

    def straight(self, length, step=1000.0):
        x, z, h, _ = self.samples[-1]
        n = max(1, int(math.ceil(length / step)))
        for k in range(1, n + 1):
            d = length * k / n
            self._add(x + d * math.sin(math.radians(h)), z + d * math.cos(math.radians(h)), h, 0.0, False)
        return self

    def turn(self, direction, radius, angle):
        """direction +1 turns right (heading grows), -1 left."""
        x, z, h, _ = self.samples[-1]
        steps = max(1, int(round(angle / ARC_STEP)))
        # Centre of the circle: to the turning side of the bus.
        hr = math.radians(h + 90 * direction)
        cx, cz = x + radius * math.sin(hr), z + radius * math.cos(hr)
        for k in range(1, steps + 1):
            hk = h + direction * angle * k / steps
            a = math.radians(hk - 90 * direction)
            self._add(cx + radius * math.sin(a), cz + radius * math.cos(a), hk, radius, angle / steps, direction)
        return self

    def at(self, s):
        """Centre-line point and heading at arc length s."""
        s = max(0.0, min(s, self.length))
        for i in range(1, len(self.samples)):
            if self.arclen[i] >= s or i == len(self.samples) - 1:
                x0, z0 = self.samples[i - 1][:2]
                x1, z1 = self.samples[i][:2]
                seg = self.arclen[i] - self.arclen[i - 1]
                t = 0 if seg <= 0 else (s - self.arclen[i - 1]) / seg
                h = math.degrees(math.atan2(x1 - x0, z1 - z0))
                return x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, h
        x, z, h, _ = self.samples[-1]
        return x, z, h

    def bounds(self):
        xs = [p[0] for p in self.samples]
        zs = [p[1] for p in self.samples]
        return min(xs), max(xs), min(zs), max(zs)

    def distance(self, x, z):
        best = 1e9
        for (x0, z0, x1, z1, _, _) in self.pieces:
            dx, dz = x1 - x0, z1 - z0
            l2 = dx * dx + dz * dz
            t = 0 if l2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / l2))
            best = min(best, math.hypot(x - (x0 + t * dx), z - (z0 + t * dz)))
        return best


def frame(h):
    """Forward and right unit vectors (x, z) of heading h."""
    r = math.radians(h)
    return (math.sin(r), math.cos(r)), (math.cos(r), -math.sin(r))


def offset(x, z, h, along=0.0, right=0.0):
    f, r = frame(h)
    return x + f[0] * along + r[0] * right, z + f[1] * along + r[1] * right


def build_layout(n):
    """The level's road from its record: ["straight", metres] or [side, radius m, degrees]."""
    lay = Layout()
    for piece in rec_of(n)["road"]:
        if piece[0] == "straight":
            lay.straight(piece[1])
        elif piece[0] in ("left", "right") and len(piece) == 3:
            lay.turn(1 if piece[0] == "right" else -1, piece[1], piece[2])
        else:
            raise LevelError("level_%02d.json: road piece %r is neither [\"straight\", m] nor "
                             "[\"left\"|\"right\", radius, degrees]" % (n, piece))
    return lay


def obj(name, components=None, children=None, pos=None, rot=None, scale=None, tag=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(v, 2) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 1) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 2) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(kind, color, emissive=False, shadow=False):
    # "box" is the renderer's default; leaving it out keeps the file (and its load) small.
    c = {"type": "MeshRenderer", "color": [round(v, 2) for v in color]}
    if kind != "box":
        c["mesh"] = kind
    if emissive:
        c["emissive"] = True
    if shadow:
        c["cast_shadow"] = True
    return c


def box(name, pos, scale, color, **kw):
    return obj(name, [mesh("box", color)], pos=pos, scale=scale, **kw)


def trigger(name, tag, pos, scale, color=None, extra=None, active=True):
    comps = [{"type": "BoxCollider", "isTrigger": True}]
    if color:
        comps.append(mesh("box", color, emissive=True))
    comps += extra or []
    return obj(name, comps, pos=pos, scale=scale, tag=tag, active=active)


def rect(anchor, size, offset=(0, 0)):
    return {"type": "UiRect", "anchor": list(anchor), "size": list(size), "offset": list(offset)}


def button(name, label, anchor, size, argument=None, offset=(0, 0), active=True, extra=None,
           color=(0.15, 0.45, 0.8)):
    """A canvas button; unbound unless bound_button fills its target."""
    b = {"type": "Button", "color": list(color) + [0.9]}
    if argument:
        b["argument"] = argument
    comps = [rect(anchor, size, offset), {"type": "Image", "color": list(color) + [0.95], "corner_radius": 10},
             {"type": "Text", "text": label, "font_size": 26, "bold": True}, b] + (extra or [])
    return obj(name, comps, active=active)


def bound_button(name, label, anchor, size, target, component, handler, **kw):
    o = button(name, label, anchor, size, **kw)
    for c in o["components"]:
        if c["type"] == "Button":
            c.update({"target": target, "component": component, "handler": handler})
    return o


def pedal(name, label, anchor, role, color=(0.15, 0.18, 0.25)):
    """A held on-screen driving control; it finds the bus whose control canvas holds it."""
    path = "/rcc_convas_gp/" + name
    return bound_button(name, label, anchor, [130, 130], path, "OnScreenPedal", "press", color=color,
                        extra=[{"type": "OnScreenPedal", "role": role}])


def canvas(name, order, panel):
    """A canvas root of its own draw order holding one panel."""
    return obj(name, [{"type": "Canvas", "sort_order": order}], [panel])


def level_x(n):
    return (n - 1) * LEVEL_SPACING


def mode_of(n):
    return (n - 1) // 10 + 1


MODE_LOOK = {
    # ground, road, pavement, fence
    1: ([0.42, 0.44, 0.40], [0.2, 0.2, 0.22], [0.68, 0.66, 0.62], [0.25, 0.35, 0.25]),
    2: ([0.50, 0.45, 0.36], [0.17, 0.16, 0.16], [0.55, 0.52, 0.48], [0.45, 0.45, 0.5]),
    3: ([0.30, 0.42, 0.28], [0.22, 0.22, 0.24], [0.62, 0.62, 0.6], [0.3, 0.3, 0.32]),
    4: ([0.36, 0.55, 0.30], [0.24, 0.23, 0.25], [0.72, 0.64, 0.50], [0.45, 0.32, 0.2]),
}
WHITE = [0.92, 0.92, 0.9]
YELLOW = [0.95, 0.8, 0.15]


def r3(v):
    return [round(a, 3) for a in v]


def piece(name, x0, z0, x1, z1, lat0, lat1, y, h, color, turns=(0.0, 0.0), kind="box"):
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


CATCH_HALF = 11.5     # m each side of the centre line a volume reaches: wall to wall, so no line past it misses
APPROACH = 30.0       # m of road before a stop where the bus is slowed to walking pace
HALT_TAGS = ("stop", "hospital", "carane", "school", "texi", "airport", "airport2", "police", "fire", "gym",
             "finish_35", "Finish_32")


def volume(name, tag, lay, s, size, color=None, extra=None, lateral=0.0, active=True):
    size = [max(size[0], 2 * CATCH_HALF)] + list(size[1:])
    x, z, h = lay.at(s)
    x, z = offset(x, z, h, 0, lateral)
    o = trigger(name, tag, [x, size[1] / 2, z], size, color, extra=extra, active=active)
    o["rotation"] = [0, round(h, 2), 0]
    return o


def place(lay, s, along=0.0, right=0.0):
    x, z, h = lay.at(s)
    return offset(x, z, h, along, right) + (h,)


def road_objects(n, lay):
    _, road_c, walk_c, _ = MODE_LOOK[mode_of(n)]
    road, marks, walks = [], [], []
    pieces = [(0.0, -23.5, 0.0, 0.0, 0, 0)] + list(lay.pieces)
    heads = [math.degrees(math.atan2(p[2] - p[0], p[3] - p[1])) for p in pieces]

    def bend(a, b):
        return ((b - a + 180) % 360) - 180

    dashed = mode_of(n) in (1, 3)  # town streets; the yellow roads of modes 2 and 4 keep a solid line
    under_c = [round(c * 0.86, 3) for c in walk_c]  # shows only in the wedges of a bend
    for i, (x0, z0, x1, z1, turn, arc) in enumerate(pieces):
        turns = (bend(heads[i - 1], heads[i]) if i > 0 else 0.0,
                 bend(heads[i], heads[i + 1]) if i + 1 < len(pieces) else 0.0)
        # The asphalt's wear shading averages 0.9 of its colour: lifted to keep the road's tone.
        worn_c = [round(min(1.0, c / 0.9), 3) for c in road_c]
        road.append(piece("R%d" % i, x0, z0, x1, z1, -ROAD_HALF, ROAD_HALF, 0, 0.04, worn_c, turns, kind="asphalt"))
        if arc:
            # Under a bend, one slab across both sides fills the wedges between its side tiles.
            walks.append(piece("W%d" % i, x0, z0, x1, z1, -WALK_OUT, WALK_OUT, 0, 0.03, under_c, turns))
        h = math.degrees(math.atan2(x1 - x0, z1 - z0))
        length = math.hypot(x1 - x0, z1 - z0)
        if not arc and not dashed:
            marks.append(piece("C%d" % i, x0, z0, x1, z1, -0.1, 0.1, 0.045, 0.02, YELLOW))
        marks.extend(street_tiles(i, x0, z0, h, length, arc, turn, dashed, walk_c))
    return [obj("Road", children=road), obj("Markings", children=marks), obj("Pavement", children=walks)]


STREET_TILE = 50.0   # m of the "street" meshes (kerbs, lines, paving slabs)
BEND_TILE = 10.0     # m of "street_bend"
KERB_OUT = 4.6       # m: along the kerb, where a bend's side tiles should meet


def street_tiles(i, x0, z0, h, length, arc, direction, dashed, walk_c):
    """Kerbs, lines and paving along one road piece: one mesh a piece of a bend, one per ~50 m of
    a straight (stretched a little to fit, so the dashes stay near 3 m)."""
    if arc:
        # Each side of a bend is a tile of its own, as long as the arc's chord out at the kerb.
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
    count = max(1, int(round(length / STREET_TILE)))
    each = length / count
    out = []
    for k in range(count):
        cx, cz = offset(x0, z0, h, each * (k + 0.5), 0)
        out.append(obj("S%d_%d" % (i, k), [mesh("street" if dashed else "street_plain", walk_c)],
                       pos=[cx, 0, cz], rot=[0, round(h, 2), 0], scale=[1, 1, r3([each / STREET_TILE])[0]]))
    return out


def level_walls(n, lay):
    x0, x1, _, z1 = lay.bounds()
    left = max(-STRIP_HALF, x0 - 13)
    right = min(STRIP_HALF, x1 + 13)
    front = z1 + 14
    back = -18
    cx, w, length = (left + right) / 2, right - left, front - back
    walls = [
        trigger("Wall_L", "boundry", [left, 3, (front + back) / 2], [1, 6, length]),
        trigger("Wall_R", "boundry", [right, 3, (front + back) / 2], [1, 6, length]),
        trigger("Wall_Back", "boundry", [cx, 3, back], [w, 6, 1]),
        trigger("Wall_Front", "boundry", [cx, 3, front], [w, 6, 1]),
    ]
    fence_c = MODE_LOOK[mode_of(n)][3]
    fences = [
        box("Fence_L", [left + 0.6, 0.8, (front + back) / 2], [0.12, 1.6, length], fence_c),
        box("Fence_R", [right - 0.6, 0.8, (front + back) / 2], [0.12, 1.6, length], fence_c),
        box("Fence_Back", [cx, 0.8, back + 0.6], [w, 1.6, 0.12], fence_c),
        box("Fence_Front", [cx, 0.8, front - 0.6], [w, 1.6, 0.12], fence_c),
    ]
    return walls, fences, (left, right, back, front)


def route_objects(lay, stops, final=None):
    """Waypoints of the right-hand lane every few metres; `final` is the RoutePoint of the last one."""
    pts = []
    s, k = 0.0, 0
    while True:
        x, z, h = lay.at(s)
        # Bends: the lane's own heading at this spot (looked up a metre on) places the point.
        x, z = offset(x, z, h, 0, LANE)
        curv = 0.0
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


def look_rot(frm, to):
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def car(name, pos, heading, color, collider=False):
    comps = [mesh("box", color)]
    if collider:
        comps.append({"type": "BoxCollider"})
    body = obj(name, comps, [box("Cabin", [0, 0.75, -0.1], [0.9, 0.6, 0.55], [0.15, 0.18, 0.22])],
               pos=[pos[0], 0.42, pos[1]], rot=[0, round(heading, 2), 0], scale=[1.9, 0.8, 4.3])
    return body


def coach(name, pos, heading, color):
    return obj(name, [mesh("box", color)], [box("Glass", [0, 0.22, 0], [1.02, 0.3, 0.86], [0.15, 0.2, 0.3])],
               pos=[pos[0], 1.52, pos[1]], rot=[0, round(heading, 2), 0], scale=[2.5, 3.0, 11])


def shelter(name, x, z, h):
    """A glazed bus shelter on the pavement with its bus-stop sign at the kerb, open to the road."""
    return obj(name, [mesh("bus_shelter", [0.3, 0.35, 0.4])], pos=[x, 0, z], rot=[0, round(h, 2), 0])


def zebra(name, lay, s):
    """A zebra crossing over the road at `s` m along it."""
    x, z, h = lay.at(s)
    return obj(name, [mesh("zebra", WHITE)], pos=[x, 0, z], rot=[0, round(h, 2), 0])


def street_lamp(name, x, z, road_heading, side):
    """A lamp post on the pavement leaning over the road, with the pool of light it casts at night
    (drawn only then). `side` +1 stands it right of the road, -1 left."""
    yaw = road_heading + (180 if side > 0 else 0)
    pool = obj("Pool", [mesh("cylinder", [1.0, 0.85, 0.55, 0.22], emissive=True), {"type": "NightOnly"}],
               [obj("Core", [mesh("cylinder", [1.0, 0.88, 0.6, 0.25], emissive=True), {"type": "NightOnly"}],
                    scale=[0.55, 1, 0.55])],
               pos=[1.8, 0.06, 0], scale=[7, 0.01, 7])
    return obj(name, [mesh("street_lamp", [1, 1, 1])], [pool], pos=[x, 0, z], rot=[0, round(yaw, 2), 0])


def walker_ai(out):
    """Walks to the driven bus's door, then to its seat (both ride with the bus); alights towards `out`."""
    door = ["/Buses/Bus%d/Door" % b for b in range(BUSES)]
    seat = ["/Buses/Bus%d/Seat" % b for b in range(BUSES)]
    return {"type": "PassengerAI", "waypoints": [door[0], seat[0]],
            **{"waypoints_%d" % b: [door[b], seat[b]] for b in range(1, 7)},
            "waypoints_Back": [door[0], out],
            **{"waypoints_%dBack" % b: [door[b], out] for b in range(1, 5)},
            "waypoints5Back": [door[5], out], "waypoints6Back": [door[6], out],
            "Speed": 1.5, "WPradius": 0.3}


BUS_WATCH = "/rcccam/BusWatch"  # rides with the driving camera at the point it looks at: the bus


SKIN = [[0.85, 0.68, 0.55], [0.62, 0.45, 0.33], [0.93, 0.78, 0.66], [0.45, 0.32, 0.24]]
TROUSERS = [[0.2, 0.22, 0.3], [0.3, 0.25, 0.2], [0.15, 0.15, 0.17], [0.35, 0.38, 0.45], [0.45, 0.4, 0.3]]
# Build and clothes of the named boarding figures, so each is recognisable: (width, height,
# top, legs, skin, hair).
LOOKS = {"Model_F_Grandmother": (1.08, 0.9, [0.55, 0.3, 0.5], [0.4, 0.35, 0.45], SKIN[2], [0.85, 0.85, 0.88]),
         "Civilian_Mother": (0.95, 0.97, [0.9, 0.45, 0.55], [0.25, 0.3, 0.55], SKIN[0], [0.35, 0.2, 0.1]),
         "Civilian_Mother1": (0.95, 0.96, [0.3, 0.7, 0.65], [0.2, 0.22, 0.3], SKIN[1], [0.1, 0.08, 0.06]),
         "Model_M_Salesman_01": (1.05, 1.04, [0.22, 0.24, 0.3], [0.22, 0.24, 0.3], SKIN[0], [0.2, 0.15, 0.1]),
         "NewsReader": (1.0, 1.02, [0.15, 0.3, 0.6], [0.15, 0.15, 0.17], SKIN[3], [0.08, 0.06, 0.05]),
         "Prisoner_02": (1.12, 1.05, [0.95, 0.5, 0.12], [0.95, 0.5, 0.12], SKIN[1], [0.1, 0.08, 0.06]),
         "Civilian_Male01": (1.02, 1.03, [0.3, 0.55, 0.3], [0.35, 0.38, 0.45], SKIN[2], [0.45, 0.3, 0.15])}


def look_of(i, name=None):
    """Build and colours of passenger `i` (or of the named boarding figure)."""
    if name in LOOKS:
        return LOOKS[name]
    return (0.92 + 0.04 * (i % 4), 0.94 + 0.03 * (i % 3), PEOPLE[i % len(PEOPLE)], TROUSERS[i % len(TROUSERS)],
            SKIN[i % len(SKIN)], [0.15 + 0.1 * (i % 3), 0.1 + 0.05 * (i % 2), 0.05])


def figure(look):
    """An articulated person: torso, arms and legs hanging from their joints; the walk animator
    swings the limbs by these names and sways the whole figure from the feet."""
    w, h, top, legs, _, _ = look
    hip, shoulder = 0.9 * h, 1.52 * h
    limb = lambda name, x, y, length, thick, c: obj(name, [mesh("limb", c, shadow=True)], pos=[x, y, 0],
                                                    scale=[thick, length, thick])
    return obj("Figure", children=[
        obj("Torso", [mesh("torso", top, shadow=True)], pos=[0, hip - 0.04, 0], scale=[0.5 * w, 0.7 * h, 0.5 * w]),
        limb("LegL", -0.1 * w, hip, hip, 0.85 * w, legs), limb("LegR", 0.1 * w, hip, hip, 0.85 * w, legs),
        limb("ArmL", -0.22 * w - 0.05, shoulder, 0.62 * h, 0.6 * w, top),
        limb("ArmR", 0.22 * w + 0.05, shoulder, 0.62 * h, 0.6 * w, top)])


def head(look=None):
    """A passenger's head with a face, turned towards the driven bus while the body waits or walks."""
    _, h, _, _, skin, hair = look or (1, 1, None, None, [0.85, 0.68, 0.55], [0.2, 0.15, 0.1])
    return obj("Head", [mesh("sphere", skin), {"type": "lookat", "target": BUS_WATCH}],
               [obj("Face", [mesh("box", [0.2, 0.15, 0.12])], pos=[0, 0.08, 0.42], scale=[0.75, 0.22, 0.3]),
                obj("Hair", [mesh("sphere", hair)], pos=[0, 0.12, -0.06], scale=[1.04, 0.85, 1.0])],
               pos=[0, round(1.63 * h + 0.22, 2), 0], scale=[0.32, 0.32, 0.32])


def walker(name, pos, heading, color, out):
    comps = [{"type": "CapsuleCollider", "isTrigger": True, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
             {"type": "Animator", "motion": "walk", "parameter": "walk"}, walker_ai(out), {"type": "SeatedPose"}]
    look = (1.0, 1.0, color, TROUSERS[int(color[0] * 10) % len(TROUSERS)], SKIN[int(color[2] * 10) % len(SKIN)],
            [0.2, 0.12, 0.06])
    return obj(name, comps, [figure(look), head(look)],
               pos=[pos[0], 0, pos[1]], rot=[0, round(heading - 90, 2), 0])


PEOPLE = [[0.8, 0.2, 0.25], [0.2, 0.45, 0.8], [0.9, 0.7, 0.2], [0.3, 0.65, 0.35], [0.6, 0.3, 0.65],
          [0.95, 0.5, 0.2]]


def stop_group(n, lay, s_pick, s_drop, count, root):
    """Waiting passengers beside the pick-up volume at s_pick and their paths; they alight at s_drop.

    The bus halts with its front at the volume's near face, its centre 7 m short of the volume's
    centre, so its door (4 m ahead of the centre, on the right) is 3 m short of the volume."""
    kids, walkers = [], []
    px, pz, ph = place(lay, s_pick)
    dx, dz, dh = place(lay, s_drop)
    for j in range(count):
        wx, wz, _ = place(lay, s_pick, -3.0 - 1.3 * j, 6.2)
        out = place(lay, s_drop, -3.0 - 1.3 * j, 6.5)
        base = "%s/Stop/" % root
        kids.append(obj("Out%d" % j, pos=[out[0], 0, out[1]]))
        kids.append(walker("Walker%d" % j, (wx, wz), ph, PEOPLE[(n + j) % len(PEOPLE)], base + "Out%d" % j))
        walkers.append(base + "Walker%d" % j)
    sx, sz, _ = place(lay, s_pick, -4.0, 8.3)
    kids.append(shelter("PickShelter", sx, sz, ph))
    tx, tz, _ = place(lay, s_drop, -4.0, 8.3)
    kids.append(shelter("DropShelter", tx, tz, dh))
    return obj("Stop", children=kids), walkers


def level_events(n, lay):
    """Arc lengths (m along the road) of the record's events: metres, "end-M", "end+M" or "P%"."""
    L = lay.length
    ev = {}
    for key, v in rec_of(n)["events"].items():
        if isinstance(v, (int, float)):
            ev[key] = float(v)
        elif v.endswith("%"):
            ev[key] = float(v[:-1]) / 100 * L
        else:
            ev[key] = L + float(v[3:])
    return ev


def level_root(n, lay):
    rec = rec_of(n)
    mode = mode_of(n)
    root = "/Levels/Level_%d" % n
    ground_c = MODE_LOOK[mode][0]
    ev = level_events(n, lay)
    ex, ez, eh = place(lay, lay.length)
    lot = None
    if rec["finish"] == "parking":
        lx = ex + LANE
        lot = (lx - 10, lx + 10, ez, ez + 34)
    walls, fences, rect = level_walls(n, lay)
    left, right, back, front = rect
    if lot:
        front = lot[3] + 10
        walls[3]["position"][2] = front
        for w in walls[:2]:
            w["position"][2] = (front + back) / 2
            w["scale"][2] = front - back
        fences[3]["position"][2] = front - 0.6
        for f in fences[:2]:
            f["position"][2] = (front + back) / 2
            f["scale"][2] = front - back
    zmax = front + 30
    ground = box("Ground", [0, -0.5, (zmax - 42) / 2], [2 * (LEVEL_SPACING / 2), 1, zmax + 42], ground_c)
    ground["components"].append({"type": "BoxCollider"})
    kids = [ground] + road_objects(n, lay)
    kids.append(obj("Boundary", children=walls))
    kids.append(obj("Fences", children=fences))
    info = {"events": ev, "walkers": [], "keepout": [], "lot": lot}

    halts = []  # (marker path, arc length, depth along the road, prompt) of every place the bus is held

    def vol(name, tag, key, size, color=None, extra=None):
        kids.append(volume(name, tag, lay, ev[key], size, color, extra))
        if tag.startswith("pickpoint") or tag.startswith("destination") or tag in HALT_TAGS:
            halts.append((root + "/" + name, ev[key], size[2], halt_prompt(tag), tag))

    if "pick" in ev:
        vol("PickPoint1", "pickpoint1", "pick", [9, 4, 3])
        vol("Destination1", "destination1", "drop", [9, 4, 3],
            extra=[{"type": "AudioSource", "clip": "chime", "enabled": False}])
        for key in ("pick", "drop"):
            bx, bz, bh = place(lay, ev[key], -7.5, LANE + 0.4)
            kids.append(obj("BusBay_" + key, [mesh("box", [0.85, 0.7, 0.15])], pos=[bx, 0.05, bz],
                            rot=[0, round(bh, 1), 0], scale=[3.4, 0.02, 13]))
        # A zebra crossing just ahead of where the bus halts for its passengers.
        kids.append(zebra("Crossing", lay, min(ev["pick"] + 8, lay.length - 2)))
        if rec.get("walkers", 0):
            group, names = stop_group(n, lay, ev["pick"], ev["drop"], rec["walkers"], root)
            kids.append(group)
            info["walkers"] = names
        for key in ("pick", "drop"):
            info["keepout"].append(place(lay, ev[key], -3, 8)[:2] + (9.0,))
    for v in rec.get("volumes", []):
        if v.get("shape") == "arrow":
            x, z, h = place(lay, ev[v["at"]], 0, LANE)
            kids.append(trigger(v["name"], v["tag"], [x, 1.2, z], [1.6, 1.6, 1.6], [1, 0.9, 0.1]))
        else:
            vol(v["name"], v["tag"], v["at"], v["size"], v.get("color"))
        for along, right, radius in v.get("clear", []):
            info["keepout"].append(place(lay, ev[v["at"]], along, right)[:2] + (float(radius),))
    final = None
    if rec["finish"] == "parking":
        lx0, lx1, lz0, lz1 = lot
        bz = ez + 24
        slab = box("Lot", [(lx0 + lx1) / 2, 0.025, (lz0 + lz1) / 2], [lx1 - lx0, 0.05, lz1 - lz0], [0.26, 0.26, 0.28])
        lines = []
        for k, dxl in enumerate((-7.5, -2.5, 2.5, 7.5)):
            lines.append(box("Line%d" % k, [ex + LANE + dxl, 0.06, bz], [0.15, 0.02, 13], WHITE))
        lines.append(box("BackLine", [ex + LANE, 0.06, bz + 6.5], [15, 0.02, 0.15], WHITE))
        lines.append(box("BayMark", [ex + LANE, 0.06, bz - 4], [2.4, 0.02, 2.4], YELLOW))
        cars = []
        colours = [[0.7, 0.1, 0.1], [0.1, 0.3, 0.7], [0.85, 0.85, 0.85], [0.1, 0.1, 0.12], [0.2, 0.55, 0.3]]
        for k, dxl in enumerate((-5.0, 5.0)):
            cars.append(car("ParkedCar%d" % k, (ex + LANE + dxl, bz + 1.5), 0, colours[(n + k) % 5], collider=True))
        # Cars parked along the approach on the lot's edge make the bay harder to see.
        for k in range(rec.get("kerb_cars", 0)):
            side = -1 if k % 2 == 0 else 1
            cars.append(car("KerbCar%d" % k, (ex + LANE + side * 8.5, ez + 3 + 4.5 * (k // 2)), 0,
                            colours[(n + 2 * k) % 5], collider=True))
        kids.append(obj("ParkingLot", children=[slab] + lines + cars))
        bay = trigger("ParkingBay", None, [ex + LANE, 1.5, bz], [4.6, 3, 13],
                      extra=[{"type": "stay", "parkbtn": "/HUD/parkbtn/Park_%d" % n}])
        kids.append(bay)
        final = {"wait": True, "press": "/HUD/parkbtn/Park_%d" % n}
        # The route runs on from the road's end into the bay's middle.
        lay = extended(lay, 24)
        info["bay"] = (ex + LANE, bz)
    elif rec["finish"] == "refuel":
        vol("Finish_32", "Finish_32", "finish32", [14, 4, 2], [1, 0.3, 0.3])
        final = {"wait": True, "press": "/HUD/refuel_btn"}
    else:
        vol("Finish", "finish", "finish", [14, 4, 2], [0.3, 1, 0.3])
    for st in rec.get("stops", []):
        kids.append(extra_stop(n, lay, ev, st, info))
        k = st["stop"]
        halts.append(("%s/Stop%d/PickPoint%d" % (root, k, k), ev[st["pick"]], 3, halt_prompt("pickpoint"),
                      "pickpoint"))
        halts.append(("%s/Stop%d/Destination%d" % (root, k, k), ev[st["drop"]], 3, halt_prompt("destination"),
                      "destination"))
    check_finish_beyond_stops(n, rec, ev, lay, halts)
    kids.append(obj("Approaches", children=approach_zones(lay, halts) or None))
    goals = list(halts)
    if rec["finish"] == "finish":
        goals.append((root + "/Finish", ev["finish"], 2, None, "finish"))
    elif rec["finish"] == "parking":
        goals.append((root + "/ParkingBay", lay.length, 13, None, "bay"))
    guide = level_guide(goals)
    kids.append(obj("TurnPrompts", children=turn_prompts(lay, ev) or None))
    kids.append(obj("Signs", children=bend_signs(lay) or None))
    kids.append(route_objects(lay, ev, final))
    kids += landmarks(n, lay, ev, info)
    return obj("Level_%d" % n, [guide], pos=[level_x(n), 0, 0], children=kids, active=False), info


def halt_prompt(tag):
    if tag.startswith("pickpoint"):
        return "PASSENGERS WAITING - SLOWING FOR THE STOP"
    if tag.startswith("destination"):
        return "DESTINATION AHEAD - SLOWING FOR THE STOP"
    if tag == "Finish_32":
        return "FUEL STATION AHEAD - SLOWING DOWN"
    return "STOP AHEAD - SLOWING DOWN"


GOAL_WORDS = {  # tag: label on the driving screen, objective, what the player is told while held there
    "pickpoint": ("BUS STOP", "Pick up the passengers at the bus stop", "PASSENGERS BOARDING - PLEASE WAIT"),
    "destination": ("DESTINATION", "Take the passengers to their stop", "PASSENGERS GETTING OFF - PLEASE WAIT"),
    "finish": ("FINISH", "Drive to the finish", ""),
    "bay": ("PARKING BAY", "Park the bus in the marked bay", ""),
    "Finish_32": ("FUEL STATION", "Drive to the fuel station", ""),
    "finish_35": ("COACH PARK", "Drive to the coach park", ""),
    "stop": ("BUS STOP", "Stop at the bus stop", "BUS STOP - PLEASE WAIT"),
    "hospital": ("HOSPITAL", "Stop at the hospital", "AT THE HOSPITAL - PLEASE WAIT"),
    "carane": ("CRANE", "Stop at the crane site", "CRANE AT WORK - PLEASE WAIT"),
    "school": ("SCHOOL", "Stop at the school crossing", "CHILDREN CROSSING - PLEASE WAIT"),
    "texi": ("TAXI STAND", "Stop at the taxi stand", "AT THE TAXI STAND - PLEASE WAIT"),
    "airport": ("AIRPORT GATE", "Stop at the airport gate", "AT THE AIRPORT GATE - PLEASE WAIT"),
    "airport2": ("AIRPORT", "Stop at the airport", "AT THE AIRPORT - PLEASE WAIT"),
    "police": ("POLICE", "Stop for the police", "POLICE CHASE - PLEASE WAIT"),
    "fire": ("FIRE", "Stop at the fire", "FIRE CREW AT WORK - PLEASE WAIT"),
    "gym": ("GYM", "Stop at the gym", "AT THE GYM - PLEASE WAIT"),
}


def level_guide(goals):
    """The level's places in road order, for the driving screen's next-goal line and objective."""
    order = sorted(goals, key=lambda g: g[1])
    words = [GOAL_WORDS["pickpoint" if g[4].startswith("pickpoint") else
                        "destination" if g[4].startswith("destination") else g[4]] for g in order]
    return {"type": "LevelGuide", "targets": [g[0] for g in order], "labels": [w[0] for w in words],
            "objectives": [w[1] for w in words], "waits": [w[2] for w in words]}


def approach_zones(lay, halts):
    """A zone before each place the bus is held that brings it to walking pace: it ends at the
    marker's near face and starts APPROACH metres earlier, or just past the previous halt."""
    zones = []
    places = sorted(h[1] for h in halts)
    for k, (path, s, depth, text, _) in enumerate(sorted(halts, key=lambda h: h[1])):
        end = s - depth / 2
        start = max([end - APPROACH, 2.0] + [p + 2.0 for p in places if p < s - 0.01])
        if end - start < 4:
            continue
        zones.append(volume("Approach%d" % k, "approach", lay, (start + end) / 2, [2 * CATCH_HALF, 4, end - start],
                            extra=[{"type": "StopApproach", "stop": path, "prompt": "/HUD/StopPrompt",
                                    "message": text}]))
    return zones


def check_finish_beyond_stops(n, rec, ev, lay, halts):
    """A finish before a stop ends the level with that stop never served."""
    ends = {"finish": ev.get("finish"), "refuel": ev.get("finish32"), "parking": lay.length}
    end = ev["finish35"] if "finish35" in ev else ends[rec["finish"]]
    served = [h[1] for h in halts if h[4] not in ("Finish_32", "finish_35")]
    if served and end is not None and end < max(served) + 12:
        raise LevelError("level %d: the finish at %.0f m comes before (or within a bus length of) a stop at %.0f m"
                         % (n, end, max(served)))


PROMPT_LEAD = 25.0   # m before the first bend: clear of a stop volume standing just before it
HALT_CLEAR = 16.0    # m: a prompt stays this far from any place where the bus is held


SIGN_LEAD = 20.0     # m before a bend where its warning sign stands


def bend_signs(lay):
    """A warning sign on the right-hand pavement before each bend, facing the driver."""
    out = []
    for i, p in enumerate(lay.pieces):
        if not p[5] or (i and lay.pieces[i - 1][5]):
            continue
        s = lay.arclen[i] - SIGN_LEAD
        if s < 10:
            continue
        x, z, h = place(lay, s, 0, 7.0)
        out.append(obj("Bend%d" % len(out), [mesh("road_sign", [1, 1, 1])], pos=[x, 0, z], rot=[0, round(h + 180, 2), 0]))
    return out


def turn_prompts(lay, ev):
    """A marker tagged "LEFT" or "RIGHT" across the road before each bend, in the turning
    direction of the bend's first arc: before the first bend PROMPT_LEAD metres ahead of it, before
    later ones at the start of the straight leading to them. None where the bus halts over it (its
    prompt would repeat for the whole stop)."""
    out = []
    halts = list(ev.values())
    prev_end, k = 0.0, 0
    for i, (x0, z0, x1, z1, direction, arc) in enumerate(lay.pieces):
        start = lay.arclen[i]
        if not arc:
            continue
        before = lay.pieces[i - 1] if i else None
        if before is not None and not before[5]:
            s = start - PROMPT_LEAD if k == 0 else prev_end + 2.0
            if s > 4 and not any(s - 4 <= h <= s + HALT_CLEAR for h in halts):
                tag = "RIGHT" if direction > 0 else "LEFT"
                out.append(volume("Turn%d" % k, tag, lay, s, [9, 4, 2]))
            k += 1
        prev_end = lay.arclen[i + 1]
    return out


class extended(Layout):
    """A layout with a straight run added past the road's end (the route only; no road is drawn)."""

    def __init__(self, lay, extra):
        Layout.__init__(self)
        self.samples, self.pieces = list(lay.samples), list(lay.pieces)
        self.length, self.arclen = lay.length, list(lay.arclen)
        self.straight(extra, step=extra)


def at_side(lay, s, along, right, y=0.0):
    x, z, h = place(lay, s, along, right)
    return [x, y, z], h


def building(name, pos, size, color, heading=0.0, roof=None, roof_kind="box"):
    """A block standing on the ground with a cap or a sloped roof."""
    w, hgt, d = size
    kids = []
    if roof:
        if roof_kind == "wedge":
            kids.append(obj("Roof", [mesh("wedge", roof)], pos=[0, 0.5 + 0.12, 0], scale=[1.02, 0.25, 1.02]))
        else:
            kids.append(obj("Roof", [mesh("box", roof)], pos=[0, 0.5 + 0.02, 0], scale=[1.04, 0.04, 1.04]))
    # Window grids: tall blocks get five storeys over the shops, low ones two.
    kind = "building" if hgt >= 10 else "building_low"
    return obj(name, [mesh(kind, color, shadow=True)], kids, pos=[pos[0], hgt / 2, pos[1]], rot=[0, round(heading, 2), 0],
               scale=[w, hgt, d])


def landmarks(n, lay, ev, info):
    """The mode-4 sights the alerts speak of, beside the level's marker; plus the fuel station and bus park."""
    out = []
    ko = info["keepout"]

    def add(o, x, z, r):
        out.append(o)
        ko.append((x, z, r))

    for sight in rec_of(n).get("sights", []):
        kind, at = sight["kind"], ev[sight["at"]]
        p, h = at_side(lay, at, sight["along"], sight["right"])
        if kind not in SIGHT_KINDS:
            raise LevelError("level_%02d.json: no sight of kind \"%s\" (known: %s)" % (n, kind, ", ".join(SIGHT_KINDS)))
        _sight(kind, lay, sight, p, h, at, add)
    return out


SIGHT_KINDS = ("police_station", "fuel_station", "burning_house", "gym", "coach_park", "hospital", "school",
               "taxi_rank", "airport")


def _sight(kind, lay, sight, p, h, at, add):
    """Builds one sight standing at p (facing heading h), `at` m along the road."""
    if kind == "police_station":
        add(obj("PoliceStation", children=[building("Block", (p[0], p[2]), [10, 7, 12], [0.85, 0.88, 0.95], h,
                                                    roof=[0.1, 0.2, 0.6]),
                                           box("Sign", [p[0], 7.6, p[2]], [6, 1.2, 0.3], [0.1, 0.25, 0.8])]),
            p[0], p[2], 10)
    if kind == "fuel_station":
        add(obj("FuelStation", children=[
            box("Canopy", [p[0] + 3, 5.2, p[2]], [12, 0.4, 10], [0.9, 0.9, 0.92]),
            box("CanopyEdge", [p[0] + 3, 4.8, p[2]], [12.2, 0.5, 10.2], [0.85, 0.15, 0.1]),
            obj("Pole1", [mesh("cylinder", [0.7, 0.7, 0.72])], pos=[p[0] + 8.5, 2.5, p[2] - 4.5], scale=[0.4, 5, 0.4]),
            obj("Pole2", [mesh("cylinder", [0.7, 0.7, 0.72])], pos=[p[0] + 8.5, 2.5, p[2] + 4.5], scale=[0.4, 5, 0.4]),
            obj("Pole3", [mesh("cylinder", [0.7, 0.7, 0.72])], pos=[p[0] - 2.5, 2.5, p[2] - 4.5], scale=[0.4, 5, 0.4]),
            obj("Pole4", [mesh("cylinder", [0.7, 0.7, 0.72])], pos=[p[0] - 2.5, 2.5, p[2] + 4.5], scale=[0.4, 5, 0.4]),
            building("Shop", (p[0] + 16, p[2] + 2), [8, 4, 10], [0.95, 0.9, 0.8], 0, roof=[0.85, 0.15, 0.1])]),
            p[0] + 6, p[2], 14)
    if kind == "burning_house":
        add(building("BurningHouse", (p[0], p[2]), [9, 6, 9], [0.45, 0.35, 0.3], h, roof=[0.2, 0.15, 0.12],
                     roof_kind="wedge"), p[0], p[2], 9)
    if kind == "gym":
        add(obj("Gym", children=[building("Hall", (p[0], p[2]), [12, 7, 16], [0.3, 0.6, 0.9], h, roof=[0.9, 0.9, 0.95]),
                                 box("Sign", [p[0] - 6.2, 5, p[2]], [0.3, 1.5, 8], [1.0, 0.45, 0.1])]), p[0], p[2], 12)
    if kind == "coach_park":
        # The bus park lies beside the road at `at`, on the side with room for it.
        x_end = lay.at(at)[0]
        x0, x1, _, _ = lay.bounds()
        side = -1 if (x_end - (x0 - 13)) > ((x1 + 13) - x_end) else 1
        p, h = at_side(lay, at, sight["along"], side * sight["right"])
        coaches = [coach("Coach%d" % k, (p[0] + dx, p[2]), 0, c)
                   for k, (dx, c) in enumerate(((-5, [0.9, 0.9, 0.9]), (0, [0.2, 0.5, 0.8]), (5, [0.9, 0.6, 0.1])))]
        lines = [box("Bay%d" % k, [p[0] + dx, 0.03, p[2]], [0.15, 0.02, 13], WHITE)
                 for k, dx in enumerate((-7.5, -2.5, 2.5, 7.5))]
        add(obj("CoachPark", children=[box("Apron", [p[0], 0.01, p[2]], [17, 0.02, 16],
                                           [0.3, 0.3, 0.32])] + lines + coaches), p[0], p[2], 12)
    if kind == "hospital":
        add(obj("Hospital", children=[
            building("Block", (p[0], p[2]), [14, 12, 14], [0.95, 0.95, 0.95], h, roof=[0.7, 0.75, 0.8]),
            obj("CrossV", [mesh("box", [0.9, 0.1, 0.1], emissive=True)], pos=[p[0], 13.5, p[2]], scale=[1, 3, 0.3]),
            obj("CrossH", [mesh("box", [0.9, 0.1, 0.1], emissive=True)], pos=[p[0], 13.5, p[2]], scale=[3, 1, 0.3])]),
            p[0], p[2], 12)
    if kind == "school":
        stripes = []
        for k in range(5):
            sp, sh = at_side(lay, at, 3, -3.6 + 1.8 * k, 0.055)
            stripes.append(obj("Zebra%d" % k, [mesh("box", WHITE)], pos=sp, rot=[0, round(sh, 2), 0],
                               scale=[0.9, 0.02, 3]))
        add(obj("School", children=[building("Block", (p[0], p[2]), [16, 8, 10], [0.95, 0.8, 0.3], h,
                                             roof=[0.6, 0.2, 0.15], roof_kind="wedge")] + stripes), p[0], p[2], 12)
    if kind == "taxi_rank":
        taxis = [car("Taxi%d" % k, (p[0], p[2] + 5.5 * k), h, [0.95, 0.8, 0.1]) for k in range(3)]
        add(obj("TaxiRank", children=taxis), p[0], p[2], 10)
    if kind == "airport":
        add(obj("Airport", children=[
            building("Terminal", (p[0], p[2]), [14, 9, 30], [0.75, 0.85, 0.95], h, roof=[0.4, 0.45, 0.5]),
            obj("Tower", [mesh("cylinder", [0.85, 0.85, 0.85])], pos=[p[0] + 2, 11, p[2] - 22], scale=[2.5, 22, 2.5]),
            obj("TowerCab", [mesh("cylinder", [0.2, 0.5, 0.7], emissive=True)], pos=[p[0] + 2, 23, p[2] - 22],
                scale=[5, 2.5, 5])]), p[0], p[2], 18)


def decor(n, lay, info, rect):
    """Buildings, trees and lamps around the level's road, kept clear of the road and the level's sights."""
    mode = mode_of(n)
    left, right, back, front = rect
    ko = list(info["keepout"])
    if info["lot"]:
        lx0, lx1, lz0, lz1 = info["lot"]
        ko.append(((lx0 + lx1) / 2, (lz0 + lz1) / 2, 18.0))
    placed = []

    def free(x, z, r, road_gap):
        if x - r < -STRIP_HALF or x + r > STRIP_HALF or z - r < -40 or z + r > front + 25:
            return False
        if lay.distance(x, z) < road_gap + r:
            return False
        if any(math.hypot(x - a, z - b) < r + c for a, b, c in ko + placed):
            return False
        return True

    out = []
    rng = (n * 7919) % 1000
    pal = {1: [[0.82, 0.72, 0.56], [0.7, 0.42, 0.32], [0.88, 0.86, 0.8], [0.6, 0.62, 0.66]],
           2: [[0.42, 0.5, 0.62], [0.58, 0.6, 0.62], [0.7, 0.55, 0.4], [0.35, 0.42, 0.38]],
           3: [[0.85, 0.8, 0.7], [0.6, 0.7, 0.75], [0.8, 0.55, 0.45]],
           4: [[0.95, 0.85, 0.7], [0.9, 0.6, 0.55], [0.65, 0.82, 0.8]]}[mode]
    s, k = 6.0, 0
    while s < lay.length + (30 if info["lot"] else 0):
        for side in (-1, 1):
            k += 1
            size = 9 + (rng + 13 * k) % 6
            for lat in (8.5 + size / 1.4, 8.5 + size / 1.4 + 16):
                x, z, h = place(lay if s <= lay.length else lay, min(s, lay.length), max(0.0, s - lay.length),
                                side * lat)
                r = size / 1.4
                if not free(x, z, r, 7.0) or (mode == 4 and k % 3 != 0):
                    continue
                placed.append((x, z, r))
                hgt = {1: 10 + (rng + 17 * k) % 26, 2: 5 + (rng + 5 * k) % 7, 3: 4 + (rng + 3 * k) % 6,
                       4: 6 + (rng + 7 * k) % 9}[mode]
                c = pal[(k + n) % len(pal)]
                name = "B%d_%d" % (n, len(placed))
                if mode == 2 and k % 3 == 0:
                    out.append(building(name, (x, z), [size, hgt, size * 1.2], c, h, roof=[0.5, 0.2, 0.15],
                                        roof_kind="wedge"))
                elif mode == 2 and k % 3 == 1:
                    out.append(obj(name, children=[
                        building("Shed", (x, z), [size * 1.3, hgt, size], c, h, roof=[0.3, 0.32, 0.35]),
                        obj("Chimney", [mesh("cylinder", [0.45, 0.4, 0.38])], pos=[x + 2, hgt + 4, z + 1],
                            scale=[1.2, 8, 1.2])]))
                else:
                    # Low blocks of the outskirts go without a cap: it would hardly show.
                    out.append(building(name, (x, z), [size, hgt, size], c, h,
                                        roof=[c[0] * 0.6, c[1] * 0.6, c[2] * 0.6] if hgt > 9 else None))
                break
        s += 30
    # Trees and lamps along the pavement.
    s, k = 4.0, 0
    while s < lay.length:
        for side in (-1, 1):
            k += 1
            x, z, h = place(lay, s + (6 if side > 0 else 0), 0, side * 9.6)
            for extra in ([0.0] if mode != 4 or k % 2 else [0.0, 5.0]):
              x, z, h = place(lay, s + (6 if side > 0 else 0), 0, side * (9.6 + extra))
              if mode in (1, 3, 4) and free(x, z, 1.6, 7.5):
                placed.append((x, z, 1.6))
                crown = [0.2, 0.5, 0.2] if mode != 4 else [0.25, 0.6, 0.2]
                out.append(obj("T%d_%d_%d" % (n, k, extra), [mesh("cylinder", [0.4, 0.28, 0.18])],
                               [obj("Crown", [mesh("sphere", crown)], pos=[0, 0.75, 0], scale=[7, 1.2, 7])],
                               pos=[x, 1.25, z], scale=[0.35, 2.5, 0.35]))
            lx, lz, lh = place(lay, s + 12, 0, side * 6.8)
            if k % 4 == 0 and free(lx, lz, 0.4, 6.0):
                out.append(street_lamp("L%d_%d" % (n, k), lx, lz, lh, side))
        s += 30 if mode != 2 else 45
    if mode == 4:
        # Green hills beyond the fences, sunk into the ground so they never float.
        for k in range(3):
            side = -1 if (k + n) % 2 else 1
            z = 60 + k * max(60.0, lay.length / 3)
            if not free(side * (STRIP_HALF - 2), z, 6, 2):
                continue
            out.append(obj("Hill%d_%d" % (n, k), [mesh("sphere", [0.3, 0.5, 0.27])],
                           pos=[side * (STRIP_HALF - 2), -6, z], scale=[10, 20, 40]))
    if mode == 2:
        # Stacked shipping containers in the yards.
        for k in range(6):
            x, z, h = place(lay, 20 + k * lay.length / 6, 0, (-1 if k % 2 else 1) * 13)
            if free(x, z, 4, 7.5):
                placed.append((x, z, 4))
                cols = [[0.75, 0.2, 0.15], [0.15, 0.45, 0.7], [0.2, 0.6, 0.35], [0.85, 0.6, 0.1]]
                out.append(obj("C%d_%d" % (n, k), [mesh("box", cols[k % 4])],
                               [obj("Top", [mesh("box", cols[(k + 1) % 4])], pos=[0.05, 1.0, 0], scale=[0.95, 1, 1])],
                               pos=[x, 1.3, z], rot=[0, round(h, 2), 0], scale=[2.4, 2.6, 6]))
    return out


def passengers():
    """The scene-wide passenger group: the waiting figures of the stop table (stops 2 to 10 stand
    idle unless a level's record gives them a stop), the figures shown at their drop-offs, the stop
    sign they face and level 1's alighting paths. Level 1's own two walkers live in its level root
    (level1_figures), so that in every other level they are hidden and never walk."""
    kids = []
    for i in range(2, 11):
        if i not in stop_levels():
            kids.append(waiting_figure(i, BOARDING_NAMES[i - 1], -10.0, 50.0 + 10 * i))
    for i in range(1, 11):
        if i not in stop_levels():
            kids.append(drop_figure(i, 7, 146.5 + 3 * (i - 1), 0))
    kids.append(obj("StopSign", [mesh("cylinder", [0.9, 0.9, 0.2])], pos=[5.2, 1.5, 49], scale=[0.2, 3, 0.2],
                    tag="see1"))
    kids.append(shelter("Shelter", 8.3, 47, 0))
    paths = []
    for i in (1, 11):
        off = 2.0 if i == 11 else 0.0
        paths += [obj("P%d_Out" % i, pos=[7, 0, 144 + off])]
    kids.append(obj("Paths", children=paths))
    return obj("Passengers", children=kids)


def drop_figure(i, x, z, h):
    """The stop's passenger as it stands at its drop-off, shown by the drop-off answer."""
    look = look_of(i + 3)
    return obj("Tourist%dAtDestination" % i, children=[figure(look), head(look)], pos=[x, 0, z],
               rot=[0, round(h, 2), 0], active=False)


def stop_levels():
    """Stop number (2..10) -> the level whose record gives it a stop."""
    out = {}
    for n, rec in RECORDS.items():
        for st in rec.get("stops", []):
            out[st["stop"]] = n
    return out


def waiting_figure(i, name, x, z, walker_out=None, slide=None, heading=-90.0):
    """A waiting passenger. `slide` (direction, metres) makes its animator carry it to the bus
    when the pick-up sets "walk" (stops 2 to 10 have no walker); else "walk" sways it."""
    anim = {"type": "Animator", "motion": "walk", "parameter": "walk"}
    if slide:
        anim = {"type": "Animator", "motion": "slide", "parameter": "walk", "axis": [round(slide[0][0], 4), 0,
                round(slide[0][1], 4)], "amount": slide[1], "speed": 0.35}
    comps = [{"type": "CapsuleCollider", "isTrigger": True, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
             anim, {"type": "AudioSource", "clip": "chime", "enabled": False}]
    if walker_out:
        comps += [walker_ai(walker_out), {"type": "SeatedPose"}]
    look = look_of(i, name)
    return obj(name, comps, [figure(look), head(look)], pos=[x, 0, z], rot=[0, round(heading, 2), 0])


def level1_figures():
    """Level 1's two walkers at stop 1 (tuorist1 and tuorist11), in level 1's own root (which
    stands at x = 0, so these are scene positions too)."""
    return [waiting_figure(1, BOARDING_NAMES[0], 7.0, 45.5, "/Passengers/Paths/P1_Out"),
            waiting_figure(11, "Civilian_Male02", 7.0, 47.5, "/Passengers/Paths/P11_Out")]


def tuorist_path(i):
    names = [c for c in BOARDING_NAMES] + ["Civilian_Male02"]
    if i in (1, 11):
        return "/Levels/Level_1/" + names[i - 1]
    if i in stop_levels():
        return "/Levels/Level_%d/Stop%d/%s" % (stop_levels()[i], i, names[i - 1])
    return "/Passengers/" + names[i - 1]


def drop_path(i):
    if i in stop_levels():
        return "/Levels/Level_%d/Stop%d/Tourist%dAtDestination" % (stop_levels()[i], i, i)
    return "/Passengers/Tourist%dAtDestination" % i


def extra_stop(n, lay, ev, st, info):
    """Stop st["stop"] of the stop table in level n: its pick-up volume, the waiting passenger whose
    animator carries it the 2.9 m to the halted bus's door, the pole it turns to (this level's
    "see1", so c1), and its drop-off volume. The drop-off stands on stop 1's destination, so the
    stop controller's alighting (which ends the level) also frees the bus the drop-off holds."""
    k = st["stop"]
    s_pick, s_drop = ev[st["pick"]], ev[st["drop"]]
    kids = []
    # The bus halts with its front at the volume's near face, its door 3 m short of the volume.
    wx, wz, wh = place(lay, s_pick, -3.0, 6.2)
    _, right = frame(wh)
    kids.append(waiting_figure(k, BOARDING_NAMES[k - 1], wx, wz, slide=((-right[0], -right[1]), 2.9),
                               heading=wh - 90))
    px, pz, _ = place(lay, s_pick, -5.0, 5.0)
    kids.append(obj("StopPole", [mesh("cylinder", [0.9, 0.9, 0.2])], [
        obj("Plate", [mesh("box", [0.1, 0.45, 0.85], emissive=True)], pos=[0, 0.45, 0], scale=[3, 0.2, 0.3])],
        pos=[px, 1.5, pz], scale=[0.12, 3, 0.12], tag="see1"))
    sx, sz, _ = place(lay, s_pick, -4.0, 8.3)
    kids.append(shelter("Shelter", sx, sz, wh))
    bx, bz, bh = place(lay, s_pick, -7.5, LANE + 0.4)
    kids.append(obj("BusBay", [mesh("box", [0.85, 0.7, 0.15])], pos=[bx, 0.05, bz], rot=[0, round(bh, 1), 0],
                    scale=[3.4, 0.02, 13]))
    kids.append(volume("PickPoint%d" % k, "pickpoint%d" % k, lay, s_pick, [9, 4, 3]))
    kids.append(volume("Destination%d" % k, "destination%d" % k, lay, s_drop, [9, 4, 3],
                       extra=[{"type": "AudioSource", "clip": "chime", "enabled": False}]))
    dx, dz, dh = place(lay, s_drop, -1.0, 6.5)
    kids.append(drop_figure(k, dx, dz, dh))
    info["keepout"].append(place(lay, s_pick, -3, 8)[:2] + (9.0,))
    return obj("Stop%d" % k, children=kids)


PASSENGER_SLOTS = 26  # the alighting table's highest index is 25


def passenger_slots(infos):
    """The stop controller's `passengers` list: each mode-4 level's walkers at the indices its
    record's "passenger_slots" names (the alighting table turns those indices in that level). A
    slot no record claims repeats the entry before it; its walker is told to board twice, which
    changes nothing, and no alighting row names it."""
    slots = [None] * PASSENGER_SLOTS
    for n in range(1, LEVELS + 1):
        want = rec_of(n).get("passenger_slots")
        if want is None:
            continue
        names = infos[n]["walkers"]
        if len(want) != len(names):
            raise LevelError("level_%02d.json: %d passenger_slots for %d walkers" % (n, len(want), len(names)))
        for i, w in zip(want, names):
            if not 0 <= i < PASSENGER_SLOTS or slots[i] is not None:
                raise LevelError("level_%02d.json: passenger slot %d is out of range or taken" % (n, i))
            slots[i] = w
    if slots[0] is None:
        raise LevelError("no level claims passenger slot 0")
    for i in range(1, PASSENGER_SLOTS):
        slots[i] = slots[i] or slots[i - 1]
    return slots


def gameplay_fields():
    f = {}
    for n in range(1, LEVELS + 1):
        f["level%d" % n] = "/Levels/Level_%d" % n
    for k in ("scene1", "scene1road", "scene2", "scene3"):
        f[k] = "/Environment/" + k
    f["parkbtn"] = "/HUD/parkbtn"
    f["parkingblocks"] = "/parkingblocks"
    for k in range(1, 11):
        f["d%d" % k] = "/Intro/d%d" % k
    f["cube"] = "/Environment/cube"
    f["Environmnt_mode4"] = "/Environment/Environmnt_mode4"
    for k in ("par1", "par2", "par3", "gudluck", "left"):
        f[k] = "/Signs/" + k
    for i in range(1, 11):
        f["tuorist%d" % i] = tuorist_path(i)
        f["tuorist%dd" % i] = drop_path(i)
    f["c1"] = None
    f["tuorist11"] = tuorist_path(11)
    for i in range(1, 12):
        f["anim%d" % i] = tuorist_path(i)
    f.update({"rcam": "/StopRig/rcam", "lcam": "/StopRig/lcam", "rcccam": "/rcccam", "pausepanel": "/PauseCanvas/pausepanel",
              "dirlight": "/dirlight", "spotlight": "/spotlight", "dbtn": "/HUD/dbtn", "nbtn": "/HUD/nbtn",
              "m1": "/Sky/Day", "m2": "/Sky/Night", "sound": None, "sound1": None,
              "Advertisement_Panel": "/AdvertCanvas/Advertisement_Panel", "fire": "/Missions/fire", "gym": "/Missions/gym",
              "fire_particles": "/Missions/fire_particles", "rcc_convas_gp": "/rcc_convas_gp",
              "insructions_panel": "/InstructionsCanvas/insructions_panel", "alert_image": "/AlertCanvas/alert_image",
              "instructions_text": "/InstructionsCanvas/insructions_panel/Text", "alert_text": "/AlertCanvas/alert_image/Text",
              "seat_button": "/HUD/seat_button", "Cut_scene_32": "/Missions/Cut_scene_32",
              "refuel_btn": "/HUD/refuel_btn"})
    f["BUSES_GAMEPLAY"] = ["/Buses/Bus%d" % b for b in range(BUSES)]
    f["strating_point"] = ["/StartPoints/S%d" % n for n in range(1, LEVELS + 1)]
    f["instructions"] = [rec_of(n).get("instruction", "LEVEL %d" % n) for n in range(1, LEVELS + 1)]
    comp = {"type": "gameplay"}
    comp.update({k: v for k, v in f.items() if v is not None})
    return comp


def stop_controller(b, riders, slots):
    return {"type": "bus_collision_new", "Bus_Doors": "/Buses/Bus%d/Bus_Doors" % b,
            "camera_pick_drop": "/StopCams/camera_pick_drop", "Rcc_camera_cc": "/rcccam",
            "rcc_convas_cc": "/rcc_convas_gp", "cut_scene_bus_stop": "/CutScenes/cut_scene_bus_stop",
            "drop_35": "/CutScenes/drop_35", "hospital_cut_scene": "/CutScenes/hospital_cut_scene",
            "carane_cut_scene": "/CutScenes/carane_cut_scene", "school_cut_scene": "/CutScenes/school_cut_scene",
            "texi_cut_scene": "/CutScenes/texi_holder/texi_cut_scene", "airport_enter": "/CutScenes/airport_enter",
            "airport": "/CutScenes/airport_holder/airport", "police_cut_scene": "/CutScenes/police_cut_scene",
            "passengers": slots,
            "lvl1_10passengers": riders, "paseenger_text": "/HUD/PassengerCount",
            "animation_seat": "/HUD/animation_seat", "Welcome": "/Sounds/Welcome", "drop": "/Sounds/Drop",
            "pick": "/Sounds/Pick"}


# The modelled buses in bus order (the renderer builds them): mesh, length, roof height, bonnet
# length, windscreen set-back, windscreen foot, front door hinge (z). Wheels are at z 3.3 and -2.7.
BUS_MODELS = [("bus_city", 11.0, 3.0, 0.0, 0.45, 1.2, 4.0), ("bus_lowfloor", 11.0, 2.95, 0.0, 0.25, 0.9, 4.0),
              ("bus_articulated", 12.0, 3.0, 0.0, 0.45, 1.2, 4.0), ("bus_doubledecker", 11.0, 4.2, 0.0, 0.15, 1.15, 4.0),
              ("bus_coach", 12.0, 3.45, 0.0, 0.9, 1.3, 4.0), ("bus_minibus", 8.6, 2.7, 0.9, 0.55, 1.2, 1.8),
              ("bus_school", 11.0, 3.05, 1.6, 0.1, 1.6, 2.65)]
WHEELS = [(-1.1, 3.3), (1.1, 3.3), (-1.1, -2.7), (1.1, -2.7)]


SEGMENTS = [(0, 1, True), (1, 0.5, False), (1, -0.5, False), (0, -1, True), (-1, -0.5, False), (-1, 0.5, False),
            (0, 0, True)]  # a to g: (x, y) in half widths and half heights, lying flat or standing
# Small and short-lived: blended puffs near the chase camera cost software GL dearly.
EXHAUST = {"type": "Particles", "velocity": [0, 0.35, -0.9], "spread": 0.25, "rise": 0.3, "radius": 0.05,
           "lifetime": 0.7, "start_size": 0.15, "end_size": 0.6, "start_alpha": 0.3, "end_alpha": 0}


def route_number(name, path, pos, yaw):
    """Two seven-segment digits showing the level being driven, lit amber."""
    w, hh, t = 0.045, 0.07, 0.022
    digits = []
    for d, x in enumerate((-0.065, 0.065)):  # tens on the reader's left
        segs = [obj("S%d" % k, [mesh("plane", [0.06, 0.04, 0.02], emissive=True)], pos=[sx * w, sy * hh, 0],
                    rot=[-90, 0, 0], scale=[2 * w, 1, t] if flat else [t, 1, hh])
                for k, (sx, sy, flat) in enumerate(SEGMENTS)]
        digits.append(obj("Digit%d" % d, pos=[x, 0, 0], children=segs))
    return obj(name, [{"type": "DestinationDisplay", "digits": [path + "/Digit0", path + "/Digit1"]}], digits,
               pos=pos, rot=[0, yaw, 0])


def bus_look(b, colour, root):
    """A bus model's drawn parts: body, lit destination sign, doors, wheels, lamps. `root` is the
    bus object's path (lamps and wheels are driven through it)."""
    kind, length, height, bonnet, nose, screen, door_z = BUS_MODELS[b]
    front, back = length / 2, -length / 2
    body = obj("Body", [mesh(kind, colour, shadow=True)])
    sign_y = height - 0.26
    sign_z = front - bonnet - nose * (sign_y - screen) / (height - 0.12 - screen) + 0.03
    # A dark board with the route number (the level) lit on it, ahead and behind. Boards and
    # digits are planes facing out, so from the driver's seat (behind the board) nothing shows.
    sign = obj("RouteSign", [mesh("plane", [0.04, 0.04, 0.05], emissive=True)], pos=[0, sign_y, sign_z + 0.03],
               rot=[90, 0, 0], scale=[1.7, 1, 0.2])
    # Turned to face out of the bus the way they are read: local +x is the reader's right.
    front_no = route_number("FrontNumber", root + "/FrontNumber", [0.55, sign_y, sign_z + 0.04], 180)
    rear_y = min(height - 0.45, 2.6)
    rear_board = obj("RearSign", [mesh("plane", [0.04, 0.04, 0.05], emissive=True)], pos=[0, rear_y, back - 0.04],
                     rot=[-90, 0, 0], scale=[0.6, 1, 0.26])
    rear_no = route_number("RearNumber", root + "/RearNumber", [0, rear_y, back - 0.05], 0)
    # A plug door: the leaf steps out and slides back along the body.
    doors = obj("Bus_Doors", [{"type": "Animator", "motion": "slide", "parameter": "doors", "axis": [0.12, 0, -1],
                               "amount": 0.95}],
                [obj("Door", [mesh("bus_door", colour)], pos=[0.0, 0, 0.45])], pos=[1.3, 1.4, door_z])
    exhaust = obj("Exhaust", [dict(EXHAUST)], [obj("Puff%d" % k, [mesh("sphere", [0.72, 0.72, 0.74, 0])])
                                               for k in range(4)], pos=[-0.8, 0.35, back - 0.1])
    wheels = [obj("Wheel%d" % (k + 1), children=[
                  obj("Rim", [mesh("wheel", [1, 1, 1])], rot=[0, 0, 90], scale=[1.0, 0.36, 1.0])], pos=[x, 0.5, z])
              for k, (x, z) in enumerate(WHEELS)]
    lamp = lambda name, x, z, c, size=(0.4, 0.25): obj(name, [mesh("box", c, emissive=True)], pos=[x, 0.9, z],
                                                        scale=[size[0], size[1], 0.05])
    lights = [lamp("Light%d" % k, x, z, c)
              for k, (x, z, c) in enumerate([(-0.9, front + 0.01, [1, 1, 0.85]), (0.9, front + 0.01, [1, 1, 0.85]),
                                            (-0.9, back - 0.01, [0.35, 0.04, 0.04]),
                                            (0.9, back - 0.01, [0.35, 0.04, 0.04])])]
    blinkers = [lamp("Indicator%d" % k, x, z, [0.35, 0.22, 0.05], (0.14, 0.18))
                for k, (x, z) in enumerate([(-1.17, front + 0.01), (1.17, front + 0.01), (-1.17, back - 0.01),
                                            (1.17, back - 0.01)])]
    lamps = {"type": "BusLamps", "brake": [root + "/Light2", root + "/Light3"],
             "left": [root + "/Indicator0", root + "/Indicator2"], "right": [root + "/Indicator1", root + "/Indicator3"]}
    return [body, sign, doors] + wheels + lights + blinkers + [front_no, rear_board, rear_no, exhaust], lamps


def bus(b, gp, riders, slots):
    root = "/Buses/Bus%d" % b
    tyres = [obj("Tyre%d" % (k + 1), [{"type": "SphereCollider", "isTrigger": True, "radius": 0.5}],
                 pos=p, tag="tyre%d" % (k + 1))
             for k, p in enumerate([[-1.1, 0.5, 3.3], [1.1, 0.5, 3.3], [-1.1, 0.5, -2.7], [1.1, 0.5, -2.7]])]
    look, lamps = bus_look(b, BUS_COLOURS[b], root)
    comps = [{"type": "Rigidbody", "mass": 12000},
             {"type": "BoxCollider", "center": [0, 1.6, 0], "size": [2.5, 3.0, 11.0]},
             # The vehicle poses the wheel visuals (spin with speed, steer at the front).
             {"type": "Vehicle", "controls": "/rcc_convas_gp", "tuning": {"mass": 12000},
              "wheels": [root + "/Wheel%d" % (k + 1) for k in range(4)]},
             dict(gp),
             # Turn prompts: the level's "LEFT"/"RIGHT" markers before bends play these while the bus is in them.
             {"type": "VOICES", "LEFT_TURN": "/Sounds/TurnLeft", "RIGHT_TURN": "/Sounds/TurnRight"}, lamps]
    comps.append(stop_controller(b, riders, slots))
    door_z = BUS_MODELS[b][6]
    front = BUS_MODELS[b][1] / 2
    # Boarding passengers walk to Door (outside the door), then to Seat; both ride with the bus.
    points = [obj("Door", pos=[1.9, 0, door_z]), obj("Seat", pos=[0.5, 0, 1.5])]
    # Headlamps: a spot light ahead of the bus, which is what lights the road at night.
    headlamps = [obj("Headlamps", [{"type": "Light", "kind": "spot", "color": [1, 0.95, 0.8, 1], "intensity": 1.6,
                                    "range": 45, "angle": 55}], pos=[0, 1.3, front + 0.2], rot=[12, 0, 0])]
    return obj("Bus%d" % b, comps, look[:3] + tyres + points + look[3:] + headlamps,
               pos=[0, START_Y, 0],
               active=False)


def build():
    gp = gameplay_fields()
    objects = []
    objects.append(obj("LevelController", [gp]))
    objects.append(obj("Sky", children=[
        obj("Day", [{"type": "SkyMaterial", "initial": True}]),
        obj("Night", [{"type": "SkyMaterial", "top": [0.02, 0.03, 0.1], "horizon": [0.08, 0.1, 0.2],
                       "ambient": [0.3, 0.3, 0.42], "fog": [0.05, 0.06, 0.12], "stars": True}])]))
    objects.append(obj("dirlight", [{"type": "Light", "kind": "directional", "intensity": 1.0}], rot=[50, -30, 0]))
    objects.append(obj("spotlight", [{"type": "Light", "kind": "spot", "intensity": 2.0, "range": 60,
                                      "angle": 50}], pos=[0, 12, 0], rot=[90, 0, 0], active=False))
    # The chase camera follows bus 0 (its target is one object, fixed in the file).
    objects.append(obj("rcccam", [{"type": "Camera", "fov": 60, "far_clip": 600},
                                  {"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": 14, "height": 5,
                                   "smoothing": 4, "avoid_obstacles": True, "wall_tag": "boundry",
                                   "switchable": True}], [obj("BusWatch", pos=[0, 0, 14.4])], pos=[0, 7, -14],
                                 rot=[15, 0, 0]))
    # The stop table's right and left cameras ride on a rig that stands on the driven bus, facing
    # its way, so a stop shows the bus from its door side or the far side wherever the stop is.
    objects.append(obj("StopRig", [{"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": 0.01,
                                    "height": 1.5, "smoothing": 0, "look_height": 1.5}], [
        obj("rcam", [{"type": "Camera", "fov": 55}], pos=[9, 2.5, 5], rot=[12, -118, 0], active=False),
        obj("lcam", [{"type": "Camera", "fov": 55}], pos=[-9, 2.5, 5], rot=[12, 118, 0], active=False)],
        pos=[0, 1.5, 0]))
    # The stop camera looks back at the halted bus from ahead of it, wherever the stop is, so the
    # passengers at its front door are in view.
    objects.append(obj("StopCams", children=[obj("camera_pick_drop", [
        {"type": "Camera"}, {"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": -12, "height": 4.5,
                             "smoothing": 0, "look_height": 1.2}], pos=[6, 3, 40], rot=[10, -30, 0], active=False)]))
    layouts = {n: build_layout(n) for n in range(1, LEVELS + 1)}
    roots, infos, rects = [], {}, {}
    for n in range(1, LEVELS + 1):
        root, info = level_root(n, layouts[n])
        roots.append(root)
        infos[n] = info
        walls = [c for c in root["children"] if c["name"] == "Boundary"][0]["children"]
        xs = [w["position"][0] for w in walls[:2]]
        rects[n] = (xs[0], xs[1], walls[2]["position"][2], walls[3]["position"][2])
    # The `passengers` list holds mode 4's walkers by index; every other walker alights at each
    # destination and so belongs in `lvl1_10passengers`, level 1's two figures first.
    roots[0]["children"] += level1_figures()
    slots = passenger_slots(infos)
    riders = [tuorist_path(1), tuorist_path(11)] + [w for n in range(1, LEVELS + 1) for w in infos[n]["walkers"]
                                                    if "passenger_slots" not in rec_of(n)]
    env_levels = {
        "scene1": list(range(1, 11)), "scene2": list(range(11, 21)), "scene3": list(range(21, 31)),
        "Environmnt_mode4": list(range(31, 41))}
    envs = []
    for name, lv in env_levels.items():
        look = MODE_LOOK[mode_of(lv[0])][0]
        far = max(rects[n][3] for n in lv) + 60
        base = box("Land", [(level_x(lv[0]) + level_x(lv[-1])) / 2, -0.45, far / 2 - 40],
                   [level_x(lv[-1]) - level_x(lv[0]) + LEVEL_SPACING, 0.3, far + 80],
                   [look[0] * 0.95, look[1] * 0.95, look[2] * 0.95])
        kids = [base]
        for n in lv:
            kids.append(obj("Around%d" % n, pos=[level_x(n), 0, 0],
                            children=decor(n, layouts[n], infos[n], rects[n]) or None))
        envs.append(obj(name, children=kids))
    # The cross street behind the start line of the levels that show it.
    road1 = obj("scene1road", children=[
        box("Ring_%d" % n, [level_x(n), 0.02, -28], [LEVEL_SPACING, 0.04, 9], [0.22, 0.22, 0.24])
        for n in range(1, LEVELS + 1) if rec_of(n).get("cross_street")])
    # A kiosk beside the road's end in the levels that show it.
    kiosks = []
    for n in [n for n in range(1, LEVELS + 1) if rec_of(n).get("kiosk")]:
        x, z, h = place(layouts[n], layouts[n].length, 6, -11)
        kiosks.append(obj("Cube_%d" % n, [mesh("box", [0.9, 0.3, 0.5])],
                          [box("Awning", [0, 0.55, -0.1], [1.2, 0.1, 1.3], [1, 1, 1])],
                          pos=[level_x(n) + x, 1.5, z], rot=[0, round(h, 2), 0], scale=[3, 3, 3]))
    cube = obj("cube", children=kiosks)
    objects.append(obj("Environment", children=[envs[0], road1, envs[1], envs[2], envs[3], cube]))
    objects.append(obj("Levels", children=roots))
    objects.append(obj("StartPoints", children=[obj("S%d" % n, pos=[level_x(n) + LANE, START_Y, 0])
                                                for n in range(1, LEVELS + 1)]))
    objects.append(passengers())
    objects.append(obj("Buses", children=[bus(b, gp, riders, slots) for b in range(BUSES)]))
    # The signs the "goodluck", "enter" and "exit" answers show and hide, where a record puts them.
    sign_look = {"gudluck": ([4, 2, 0.2], [0.1, 0.8, 0.2], True), "par1": ([1, 1, 0.2], [0.9, 0.9, 0.1], False),
                 "par2": ([1, 1, 0.2], [0.9, 0.9, 0.1], False), "par3": ([1, 1, 0.2], [0.9, 0.9, 0.1], False),
                 "left": ([2, 2, 0.2], [0.2, 0.4, 1.0], False)}
    signs = {}
    for n in range(1, LEVELS + 1):
        for name, at in rec_of(n).get("signs", {}).items():
            if name not in sign_look:
                raise LevelError("level_%02d.json: no sign \"%s\" (known: %s)" % (n, name, ", ".join(sign_look)))
            signs[name] = [level_x(n) + at[0], at[1], at[2]]
    missing = [k for k in sign_look if k not in signs]
    if missing:
        raise LevelError("no level record places the signs %s" % ", ".join(missing))
    objects.append(obj("Signs", children=[box(k, signs[k], sign_look[k][0], sign_look[k][1], active=sign_look[k][2])
                                          for k in sign_look]))
    for o in objects[-1]["children"]:
        o["children"] = [obj("Pole", [mesh("cylinder", [0.5, 0.5, 0.52])], pos=[0, -1.0 / o["scale"][1] - 0.5, 0],
                             scale=[0.08 / o["scale"][0], 2.0 / o["scale"][1], 0.5 / o["scale"][2]])]

    def world(n, key, along=0.0, right=0.0, y=0.0):
        x, z, h = place(layouts[n], infos[n]["events"][key], along, right)
        return [level_x(n) + x, y, z], h

    def spot(name, y=None):
        """World position and heading of a cut-scene object from the record that places it."""
        n, pl = placement(name)
        p, h = world(n, pl["at"], pl.get("along", 0.0), pl.get("right", 0.0), pl.get("up", 0.0) if y is None else y)
        return p, h + pl.get("turn", 0.0)

    def cam(name, active=True):
        n, pl = placement(name)
        p, _ = spot(name)
        look = pl.get("look", (0.0, 0.0))
        t, _ = world(n, pl["at"], look[0], look[1], 1.5)
        return obj(name, [{"type": "Camera", "fov": 55}], pos=p, rot=look_rot(p, t), active=active)

    # Fire (33) and gym (34): the mission scenes stand beside their volumes; each has its own camera.
    fp, fh = spot("Flames")
    tp, th = spot("FireTruck")
    pp, _ = spot("fire_particles")
    gp_, gh = spot("GymHall")
    # Refuelling (32): the copy of the bus stands where the real one halts, beside the pump.
    cp, ch = spot("BusCopies")
    pump, _ = spot("Pump")
    # Each copy stands on four wheels (the body box's scale divided out of theirs).
    copy_wheels = [obj("Wheel%d" % (k + 1), [mesh("cylinder", [0.08, 0.08, 0.09])],
                       pos=[x / 2.5, -1.4 / 2.7, z / 11], rot=[0, 0, 90], scale=[1 / 2.7, 0.36 / 2.5, 1 / 11])
                   for k, (x, z) in enumerate([(-1.1, 3.3), (1.1, 3.3), (-1.1, -2.7), (1.1, -2.7)])]
    copies = obj("BusCopies", children=[
        obj("BusCopy%d" % b, [mesh("box", BUS_COLOURS[b])],
            [box("Glass", [0, 0.22, 0], [1.02, 0.3, 0.86], [0.15, 0.2, 0.3])] + copy_wheels, pos=[0, 1.9, 0],
            scale=[2.5, 2.7, 11], active=False) for b in range(BUSES)], pos=cp, rot=[0, round(ch, 2), 0])
    objects.append(obj("Missions", children=[
        obj("fire", children=[
            obj("Flames", [mesh("sphere", [1, 0.4, 0.1], emissive=True),
                           {"type": "Animator", "motion": "bob", "amount": 0.5, "speed": 1.3}],
                [obj("Smoke", [mesh("sphere", [0.3, 0.3, 0.32])], pos=[0, 0.75, 0], scale=[1.1, 0.6, 1.1])],
                pos=fp, scale=[3, 4, 3]),
            obj("FireTruck", [mesh("box", [0.9, 0.1, 0.1])],
                [box("Ladder", [0, 0.6, 0], [0.3, 0.1, 0.9], [0.8, 0.8, 0.8])], pos=tp, rot=[0, round(th, 2), 0],
                scale=[2.5, 3, 8]),
            cam("FireCamera"),
            # Flames licking up out of the house and a column of smoke drifting off it (after the
            # parts the level controller reaches by their index).
            obj("FlameParticles", [{"type": "Particles", "velocity": [0, 2.6, 0], "spread": 0.7, "rise": 0.8,
                                    "radius": 2.2, "lifetime": 0.9, "start_size": 1.3, "end_size": 0.3,
                                    "start_alpha": 0.9, "end_alpha": 0.1, "seed": 33}],
                [obj("Flame%d" % k, [mesh("sphere", [1.0, 0.45 + 0.04 * (k % 5), 0.08, 0], emissive=True)])
                 for k in range(14)], pos=[fp[0], fp[1] + 1.0, fp[2]]),
            obj("SmokeParticles", [{"type": "Particles", "velocity": [0.4, 1.5, 0.2], "spread": 0.35, "rise": 0.1,
                                    "radius": 1.5, "lifetime": 4.5, "start_size": 1.2, "end_size": 4.5,
                                    "start_alpha": 0.65, "end_alpha": 0, "seed": 34}],
                [obj("Smoke%d" % k, [mesh("sphere", [0.2, 0.2, 0.22, 0])]) for k in range(10)],
                pos=[fp[0], fp[1] + 3.5, fp[2]])], active=False),
        obj("gym", children=[box("GymHall", gp_, [10, 8, 14], [0.3, 0.6, 0.9]),
                             cam("GymCamera")], active=False),
        obj("fire_particles", [mesh("box", [1, 0.6, 0.1], emissive=True),
                               {"type": "Animator", "motion": "spin", "speed": 140}], pos=pp, scale=[2, 2, 2]),
        obj("Cut_scene_32", children=[
            cam("Camera32"),
            # The nozzle swings over to the bus and the pump's counter pulses while it fills.
            obj("Pump", [mesh("box", [0.8, 0.1, 0.1])], [
                obj("Screen", [mesh("box", [0.2, 0.9, 0.4], emissive=True),
                               {"type": "Animator", "motion": "bob", "amount": 0.02, "speed": 2}],
                    pos=[0, 0.25, -0.51], scale=[0.7, 0.2, 0.02]),
                obj("Nozzle", [{"type": "Animator", "motion": "swing", "axis": [0, 1, 0], "amount": 70,
                                "speed": 0.5}], [
                    box("Hose", [0, 0, -0.9], [0.08, 0.04, 1.8], [0.1, 0.1, 0.1])],
                    pos=[0, 0.1, -0.5])], pos=pump, scale=[1, 2.4, 1]),
            copies], active=False)]))
    # Cut scenes of the stop controller, each beside its marker; children in the order it uses them.
    holder_anim = [{"type": "Animator", "motion": "bob", "amount": 0.05, "enabled": False}]

    def actor(name, size, color, active=True, kids=None):
        p, h = spot(name, size[1] / 2)
        return obj(name, [mesh("box", color)], kids, pos=p, rot=[0, round(h, 2), 0], scale=size,
                   active=active)

    police_car = [box("Bar", [0, 0.6, 0], [0.8, 0.15, 0.1], [0.2, 0.3, 1.0])]

    def driving(o, metres=36.0, seconds=8.0):
        """The actor drives `metres` straight ahead over the cut scene's `seconds`."""
        h = math.radians(o["rotation"][1])
        o["components"].append({"type": "Animator", "motion": "slide", "axis": [round(math.sin(h), 4), 0,
                                                                              round(math.cos(h), 4)],
                                "amount": metres, "speed": round(1 / seconds, 4)})
        return o
    objects.append(obj("CutScenes", children=[
        obj("cut_scene_bus_stop", children=[
            cam("StopCamera"),
            actor("Shelter", [1.6, 2.6, 4], [0.55, 0.7, 0.8]),
            actor("Rider", [0.6, 1.7, 0.6], [0.8, 0.2, 0.25])], active=False),
        obj("drop_35", active=False),
        obj("hospital_cut_scene", children=[
            actor("Ambulance", [2.3, 2.6, 6], [0.95, 0.95, 0.95],
                  kids=[obj("Light", [mesh("box", [1, 0.1, 0.1], emissive=True)], pos=[0, 0.55, 0],
                            scale=[0.3, 0.1, 0.3])]),
            cam("HospitalCamera")], active=False),
        obj("carane_cut_scene", holder_anim, [
            obj("Crane", children=[
                actor("Mast", [1.2, 22, 1.2], [0.95, 0.75, 0.1]),
                obj("Jib", [mesh("box", [0.95, 0.75, 0.1])], pos=spot("Jib")[0],
                    rot=[0, round(spot("Jib")[1], 1), 0], scale=[1, 1, 16])]),
            obj("Load", children=[
                actor("Beam", [9, 1.2, 1.2], [0.5, 0.5, 0.55]),
                cam("CraneCamera")], active=False)]),
        obj("school_cut_scene", holder_anim, [
            cam("SchoolCamera"),
            actor("Guard", [0.6, 1.8, 0.6], [0.95, 0.5, 0.1]),
            obj("Children", children=[actor("Child%d" % k, [0.5, 1.2, 0.5],
                                            PEOPLE[k]) for k in range(4)], active=False)], active=False),
        obj("texi_holder", holder_anim, [obj("texi_cut_scene", children=[
            cam("TaxiCamera"),
            actor("Kerb", [0.4, 0.3, 12], [0.8, 0.8, 0.8]),
            actor("Stand", [0.2, 2.5, 0.2], [0.95, 0.8, 0.1]),
            actor("FastTaxi", [1.9, 1.4, 4.3], [0.95, 0.8, 0.1], active=False)],
            active=False)]),
        obj("airport_enter", children=[
            cam("GateCamera"),
            actor("Barrier", [9, 0.25, 0.25], [0.9, 0.2, 0.2]),
            actor("Marshal", [0.6, 1.8, 0.6], [1.0, 0.6, 0.1])], active=False),
        obj("airport_holder", None, [obj("airport", children=[
            cam("ApronCamera"),
            actor("Plane", [4, 4, 30], [0.95, 0.95, 0.97],
                  kids=[box("Wings", [0, -0.1, 0], [7, 0.12, 0.15], [0.85, 0.85, 0.9]),
                        box("Tail", [0, 0.6, -0.45], [0.1, 1.0, 0.1], [0.2, 0.4, 0.8])])], active=False)],
            active=False),
        obj("police_cut_scene", children=[
            cam("PoliceCamera"),
            driving(actor("PoliceCar", [1.9, 1.4, 4.5], [0.95, 0.95, 0.98], kids=police_car)),
            driving(actor("ChasedTaxi", [1.9, 1.4, 4.3], [0.95, 0.8, 0.1]))], active=False)]))
    blocks = []
    for n in [n for n in range(1, LEVELS + 1) if rec_of(n)["finish"] == "parking"]:
        bx, bz = infos[n]["bay"]
        for k in range(2):
            blocks.append(box("Block%d_%d" % (n, k), [level_x(n) + bx + (-2.45 if k else 2.45), 0.08, bz],
                              [0.25, 0.16, 13], [0.95, 0.95, 0.95]))
    objects.append(obj("parkingblocks", children=blocks, active=False))
    objects.append(obj("Sounds", children=[
        obj(n, [{"type": "AudioSource", "clip": c, "play_on_awake": False}])
        for n, c in (("Welcome", "cheer"), ("Drop", "door"), ("Pick", "door"), ("Engine", "engine"),
                     ("TurnLeft", "left"), ("TurnRight", "right"), ("Horn", "horn"))]))
    # On-screen driving controls: the vehicle reads them while the canvas is shown.
    objects.append(obj("rcc_convas_gp", [{"type": "Canvas", "sort_order": 5}], [
        pedal("SteerLeft", "<", [0.08, 0.85], "left"),
        pedal("SteerRight", ">", [0.2, 0.85], "right"),
        pedal("Brake", "BRAKE", [0.8, 0.85], "brake", color=(0.7, 0.2, 0.2)),
        pedal("Accelerator", "GO", [0.92, 0.85], "accelerator", color=(0.2, 0.6, 0.25))]))
    park = [bound_button("Park_%d" % n, "PARK", [0.5, 0.7], [220, 80], "/Levels/Level_%d/ParkingBay" % n, "stay",
                         "Park", active=False) for n in range(21, 31)]
    seat = obj("animation_seat", [rect([0.5, 0.4], [200, 200]), {"type": "Image", "color": [1, 1, 1, 0.8]},
                                  {"type": "Animator", "motion": "bob", "amount": 8}] +
               [{"type": "anim_seat"}], active=False)
    objects.append(obj("HUD", [{"type": "Canvas", "sort_order": 10}], [
        # Measured from the top-right corner, below the corner banner (54 reference px), so no
        # screen shape puts the banner over them.
        bound_button("PauseButton", "II", [1, 0], [90, 90], "/LevelController", "gameplay", "pause",
                     offset=(-57, 109)),
        bound_button("ViewButton", "VIEW", [1, 0], [90, 64], "/rcccam", "ChaseCamera", "next_view",
                     offset=(-57, 199)),
        bound_button("dbtn", "DAY", [1, 0], [120, 70], "/LevelController", "gameplay", "daymode",
                     offset=(-174, 99), active=False),
        bound_button("nbtn", "NIGHT", [1, 0], [120, 70], "/LevelController", "gameplay", "nightmode",
                     offset=(-174, 99)),
        bound_button("seat_button", "SEAT", [0.08, 0.5], [120, 70], "/rcccam", "ChaseCamera", "seat_view",
                     active=False),
        obj("PassengerCount", [rect([0.08, 0.08], [160, 60]), {"type": "Text", "text": "", "font_size": 36}]),
        obj("Guide", [{"type": "guide", "objective": "/HUD/Guide/Objective", "next_target": "/HUD/Guide/NextTarget",
                       "speedometer": "/HUD/Guide/Speedometer", "waiting": "/HUD/Guide/Waiting",
                       "controls": "/rcc_convas_gp", "horn": "/Sounds/Horn"}], [
            obj("Objective", [rect([0.5, 0.05], [520, 44]), {"type": "Text", "text": "", "font_size": 28,
                                                             "bold": True}], active=False),
            obj("NextTarget", [rect([0.5, 0.115], [480, 44]), {"type": "Text", "text": "", "font_size": 28,
                                                               "color": [1, 0.85, 0.3, 1]}], active=False),
            obj("Speedometer", [rect([0.5, 0.92], [220, 64]), {"type": "Image", "color": [0, 0, 0, 0.45],
                                                               "corner_radius": 12, "raycast_target": False},
                                {"type": "Text", "text": "", "font_size": 36, "bold": True}], active=False),
            obj("Waiting", [rect([0.5, 0.42], [820, 70]), {"type": "Image", "color": [0.05, 0.1, 0.2, 0.75],
                                                           "corner_radius": 14, "raycast_target": False},
                            {"type": "Text", "text": "", "font_size": 32, "bold": True}], active=False)]),
        obj("StopPrompt", [rect([0.5, 0.3], [760, 60]), {"type": "Image", "color": [0.1, 0.1, 0.1, 0.6],
                                                         "raycast_target": False},
                           {"type": "Text", "text": "", "font_size": 30, "bold": True}], active=False),
        seat,
        obj("parkbtn", [rect([0.5, 0.5], [1280, 720])], park),
        bound_button("refuel_btn", "REFUEL", [0.5, 0.75], [260, 90], "/LevelController", "gameplay",
                     "gp_buttons", argument="refuel", active=False,
                     extra=[{"type": "Animator", "motion": "bob", "amount": 6, "enabled": False}])]))
    intro = []
    for k in range(1, 11):
        intro.append(obj("d%d" % k, [{"type": "UiRect", "stretch": True}, {"type": "Image", "color": [0, 0, 0, 0.7]}], [
            obj("Text", [rect([0.5, 0.4], [900, 200]),
                         {"type": "Text", "text": rec_of(20 + k).get("intro", ""), "font_size": 34}]),
            bound_button("OK", "OK", [0.5, 0.7], [200, 80], "/LevelController", "gameplay", "ok")]))
    objects.append(obj("Intro", [{"type": "Canvas", "sort_order": 20}], intro))
    objects.append(canvas("InstructionsCanvas", 20, obj("insructions_panel", [{"type": "UiRect", "stretch": True},
                                             {"type": "Image", "color": [0, 0, 0, 0.7]}], [
        obj("Text", [rect([0.5, 0.4], [1000, 200]), {"type": "Text", "text": "", "font_size": 34}]),
        bound_button("Close", "CLOSE", [0.5, 0.7], [200, 80], "/LevelController", "gameplay", "instruc_off")],
        active=False)))
    objects.append(canvas("AlertCanvas", 30, obj("alert_image", [rect([0.5, 0.2], [900, 110]),
                                       {"type": "Image", "color": [0.7, 0.1, 0.1, 0.85], "raycast_target": False}], [
        obj("Text", [rect([0.5, 0.5], [880, 100]), {"type": "Text", "text": "", "font_size": 32, "bold": True}])],
        active=False)))
    objects.append(canvas("PauseCanvas", 40, obj("pausepanel", [{"type": "UiRect", "stretch": True},
                                      {"type": "Image", "color": [0, 0, 0, 0.75]}], [
        obj("Title", [rect([0.5, 0.25], [600, 90]), {"type": "Text", "text": "PAUSED", "font_size": 48}]),
        # The driving keys in effect, so a player who rebound them sees them here.
        obj("KeysHelp", [rect([0.5, 0.34], [1200, 40]), {"type": "Text", "text": "", "font_size": 22},
                         {"type": "drive_keys_help"}]),
        bound_button("Resume", "RESUME", [0.5, 0.45], [300, 80], "/LevelController", "gameplay", "resume"),
        bound_button("Restart", "RESTART", [0.5, 0.6], [300, 80], "/LevelController", "gameplay", "restart"),
        bound_button("Home", "HOME", [0.5, 0.75], [300, 80], "/LevelController", "gameplay", "home"),
        # Leaves the level for the settings screen; its way back starts the level again.
        bound_button("Settings", "SETTINGS", [0.5, 0.9], [300, 80], "/PauseCanvas/pausepanel/Settings",
                     "open_settings", "open", extra=[{"type": "open_settings"}])],
        active=False)))
    # Covers the whole screen and takes every touch while the break lasts.
    objects.append(canvas("AdvertCanvas", 100, obj("Advertisement_Panel", [{"type": "UiRect", "stretch": True},
                                               {"type": "Image", "color": [0.05, 0.05, 0.05, 1],
                                                "raycast_target": True}], [
        obj("Text", [rect([0.5, 0.5], [800, 100]), {"type": "Text", "text": "ADVERTISEMENT", "font_size": 40}])],
        active=False)))
    return {"objects": objects}


REWARDS = re.compile(r'("TOTAL_POINTS"\s*:\s*)\[[^\]]*\]')
KINDS = re.compile(r'("FINISH_KINDS"\s*:\s*)\[[^\]]*\]')


def result_scene(text):
    """The result screen's file with its reward list (index = level, 0 unused) taken from the records."""
    points = [0] + [rec_of(n)["reward"] for n in range(1, LEVELS + 1)]
    if len(REWARDS.findall(text)) != 1:
        raise LevelError("failcomplete.json: expected one \"TOTAL_POINTS\" list")
    text = REWARDS.sub(lambda m: m.group(1) + json.dumps(points), text)
    kinds = [""] + [finish_kind(rec_of(n)) for n in range(1, LEVELS + 1)]
    if len(KINDS.findall(text)) != 1:
        raise LevelError("failcomplete.json: expected one \"FINISH_KINDS\" list")
    return KINDS.sub(lambda m: m.group(1) + json.dumps(kinds), text)


def finish_kind(rec):
    """What the result screen says a level was won by."""
    if rec["finish"] != "finish":
        return rec["finish"]
    return "delivered" if "pick" in rec["events"] or rec.get("stops") else "route"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--levels", default=LEVELS_DIR, help="folder of the level records")
    p.add_argument("--out-dir", default=SCENES_DIR, help="where to write gameplay.json and failcomplete.json")
    p.add_argument("--check", action="store_true",
                   help="exit 1 when the files written differ from the committed ones in assets/scenes/")
    p.add_argument("--format-levels", action="store_true",
                   help="rewrite the level records in the folder's layout (short values on one line) and stop")
    a = p.parse_args()
    if a.format_levels:
        for path in sorted(glob.glob(os.path.join(a.levels, "level_*.json"))):
            with open(path, encoding="utf-8") as fh:
                text = record_text(json.load(fh))
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)
        return 0
    try:
        RECORDS.update(load_levels(a.levels))
        with open(os.path.join(SCENES_DIR, "failcomplete.json"), encoding="utf-8") as fh:
            result = result_scene(fh.read())
        scene = scene_text(build())
    except LevelError as e:
        sys.stderr.write("make_gameplay_scene: %s\n" % e)
        return 1
    os.makedirs(a.out_dir, exist_ok=True)
    written = {"gameplay.json": scene, "failcomplete.json": result}
    for name, text in written.items():
        with open(os.path.join(a.out_dir, name), "w", encoding="utf-8") as fh:
            fh.write(text)
    if a.check:
        stale = []
        for name, text in written.items():
            with open(os.path.join(SCENES_DIR, name), encoding="utf-8") as fh:
                if fh.read() != text:
                    stale.append(name)
        if stale:
            sys.stderr.write("make_gameplay_scene: assets/scenes/%s: not what assets/levels/ and the "
                             "generator give; run tools/make_gameplay_scene.py and commit the result\n"
                             % " and ".join(stale))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
