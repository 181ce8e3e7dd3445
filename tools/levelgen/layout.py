"""Road layout: each level's road is a centre line drawn by a turtle (straights and arcs) from its
record's "road"; the bus keeps to the right-hand lane, which is the autopilot's route."""
import math
from typing import NamedTuple

from .world import ARC_STEP, LevelError


class Sample(NamedTuple):
    """A point of the centre line: where it is, its heading (degrees) and the arc radius (0: straight)."""
    x: float
    z: float
    heading: float
    radius: float


class Piece(NamedTuple):
    """One drawn stretch of the centre line between two samples; `arc` is the degrees it turns
    (0 or False on a straight), `direction` +1 for a right-hand bend, -1 left, 0 straight."""
    x0: float
    z0: float
    x1: float
    z1: float
    direction: int
    arc: float


class Layout:
    """Samples of one level's road along its length, and the pieces between them."""

    def __init__(self):
        self.samples = [Sample(0.0, 0.0, 0.0, 0.0)]
        self.pieces = []
        self.length = 0.0
        self.arclen = [0.0]

    def _add(self, x, z, h, r, arc, direction=0):
        x0, z0, _, _ = self.samples[-1]
        self.pieces.append(Piece(x0, z0, x, z, direction, arc))
        self.length += math.hypot(x - x0, z - z0)
        self.samples.append(Sample(x, z, h, r))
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
        """(min x, max x, min z, max z) of the centre line."""
        xs = [p.x for p in self.samples]
        zs = [p.z for p in self.samples]
        return min(xs), max(xs), min(zs), max(zs)

    def distance(self, x, z):
        """Metres from (x, z) to the nearest point of the centre line."""
        best = 1e9
        for (x0, z0, x1, z1, _, _) in self.pieces:
            dx, dz = x1 - x0, z1 - z0
            l2 = dx * dx + dz * dz
            t = 0 if l2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / l2))
            best = min(best, math.hypot(x - (x0 + t * dx), z - (z0 + t * dz)))
        return best


class extended(Layout):
    """A layout with a straight run added past the road's end (the route only; no road is drawn)."""

    def __init__(self, lay, extra):
        Layout.__init__(self)
        self.samples, self.pieces = list(lay.samples), list(lay.pieces)
        self.length, self.arclen = lay.length, list(lay.arclen)
        self.straight(extra, step=extra)


def frame(h):
    """Forward and right unit vectors (x, z) of heading h."""
    r = math.radians(h)
    return (math.sin(r), math.cos(r)), (math.cos(r), -math.sin(r))


def offset(x, z, h, along=0.0, right=0.0):
    f, r = frame(h)
    return x + f[0] * along + r[0] * right, z + f[1] * along + r[1] * right


def place(lay, s, along=0.0, right=0.0):
    """(x, z, heading) `along` m ahead of and `right` m right of the centre line at s."""
    x, z, h = lay.at(s)
    return offset(x, z, h, along, right) + (h,)


def at_side(lay, s, along, right, y=0.0):
    x, z, h = place(lay, s, along, right)
    return [x, y, z], h


def road_layout(road, name="record"):
    """The road a record's "road" draws: ["straight", metres] or [side, radius m, degrees]."""
    lay = Layout()
    for piece in road:
        if piece[0] == "straight":
            lay.straight(piece[1])
        elif piece[0] in ("left", "right") and len(piece) == 3:
            lay.turn(1 if piece[0] == "right" else -1, piece[1], piece[2])
        else:
            raise LevelError("%s: road piece %r is neither [\"straight\", m] nor "
                             "[\"left\"|\"right\", radius, degrees]" % (name, piece))
    return lay


def events_along(events, length):
    """Arc lengths (m along the road) of a record's events: metres, "end-M", "end+M" or "P%"."""
    ev = {}
    for key, v in events.items():
        if isinstance(v, (int, float)):
            ev[key] = float(v)
        elif v.endswith("%"):
            ev[key] = float(v[:-1]) / 100 * length
        else:
            ev[key] = length + float(v[3:])
    return ev
