"""The sights the level texts speak of, as src/platform/models/sight_models.cpp builds them: each
model stands on the boxes listed here (the same numbers as the model's table; the tests compare
them), which are also its static colliders, so what the bus sees is what stops it."""
import math

from .objects import mesh, obj, r3

# Each model's boxes, (lo, hi) in metres in its own frame: front to -x, standing at the origin.
SIGHT_BOXES = {
    "hospital": [((-7, 0, -9), (7, 12.6, 9)), ((-5.6, 12.6, -1.7), (-5.4, 16.0, 1.7)),
                 ((-10.6, 3.4, -4.5), (-7, 4.0, 4.5)), ((-10.5, 0, -4.4), (-10.2, 3.4, -4.1)),
                 ((-10.5, 0, 4.1), (-10.2, 3.4, 4.4))],
    "school": [((-5, 0, -8), (5, 6.5, 8)), ((-5.3, 6.35, -8.3), (5.3, 9.0, 8.3)), ((-0.8, 8.0, -0.8), (0.8, 11.8, 0.8)),
               ((-9.05, 0, -8.05), (-8.95, 1.4, -1.5)), ((-9.05, 0, 1.5), (-8.95, 1.4, 8.05)),
               ((-9.05, 0, -8.05), (-5, 1.4, -7.95)), ((-9.05, 0, 7.95), (-5, 1.4, 8.05))],
    "gym": [((-6, 0, -8), (6, 7.4, 8)), ((-6.25, 5.6, -4.2), (-6, 7.0, 4.2))],
    "airport_terminal": [((-7, 0, -15), (7, 9, 15)), ((-10, 9, -15.5), (7.5, 10.4, 15.5)),
                         ((-9.8, 0, -12.2), (-9.4, 9, -11.8)), ((-9.8, 0, -4.2), (-9.4, 9, -3.8)),
                         ((-9.8, 0, 3.8), (-9.4, 9, 4.2)), ((-9.8, 0, 11.8), (-9.4, 9, 12.2))],
    "control_tower": [((-2.5, 0, -2.5), (2.5, 3, 2.5)), ((-1.25, 0, -1.25), (1.25, 20, 1.25)),
                      ((-2.9, 20, -2.9), (2.9, 23.4, 2.9)), ((-0.1, 23.4, -0.1), (0.1, 27, 0.1))],
    "airliner": [((-1.9, 1.1, -16), (1.9, 4.9, 16)), ((-15, 2.0, -7), (15, 2.3, 4)),
                 ((-0.15, 3.2, -16.5), (0.15, 10.5, -10.5)), ((-5.5, 3.5, -16), (5.5, 3.8, -12)),
                 ((-5.8, 0.5, 0.5), (-4.2, 2.1, 4.5)), ((4.2, 0.5, 0.5), (5.8, 2.1, 4.5)),
                 ((-0.2, 0, 12.3), (0.2, 1.4, 12.7)), ((-2.7, 0, -1.4), (-2.3, 2.0, -0.6)),
                 ((2.3, 0, -1.4), (2.7, 2.0, -0.6)), ((-0.4, 4.9, -9), (0.4, 5.1, 9))],
    "fuel_station": [((-4.5, 4.6, -10), (9.3, 5.5, 2)), ((-4.4, 0, -9.6), (-4.0, 4.6, -9.2)),
                     ((-4.4, 0, 1.2), (-4.0, 4.6, 1.6)), ((8.6, 0, -9.6), (9.0, 4.6, -9.2)),
                     ((8.6, 0, 1.2), (9.0, 4.6, 1.6)), ((10.1, 0, -16.2), (11.9, 5.5, -15.8)),
                     ((12, 0, -3), (20, 4.4, 7))],
    "tower_crane": [((-0.8, 0.5, -0.8), (0.8, 21, 0.8)), ((-1.6, 0, -1.6), (1.6, 0.5, 1.6)),
                    ((-20, 21, -0.6), (-0.7, 22.5, 0.6)), ((-0.7, 21, -0.7), (0.7, 26, 0.7)),
                    ((0.7, 21, -0.8), (9, 21.6, 0.8)), ((6.5, 19.8, -1), (9, 21, 1)),
                    ((-2.0, 19.4, 0.8), (-0.6, 21, 2.2))],
    "building_site": [((-1, 0, -6), (8, 10.2, 6)), ((-9.05, 0, -10), (-8.95, 2.2, -2.5)),
                      ((-9.05, 0, 2.5), (-8.95, 2.2, 10)), ((8.95, 0, -10), (9.05, 2.2, 10)),
                      ((-9.05, 0, -10.05), (9.05, 2.2, -9.95)), ((-9.05, 0, 9.95), (9.05, 2.2, 10.05)),
                      ((-2.7, 0, -6.1), (-1.5, 11, 6.1)), ((-8.5, 0, 4), (-5, 2.6, 8.5))],
}
SIGHT_MODELS = tuple(SIGHT_BOXES)


def sight_solids(kind):
    """The model's boxes as the scene's static colliders."""
    return [{"type": "BoxCollider", "size": r3([h - l for l, h in zip(lo, hi)]),
             "center": r3([(l + h) / 2 for l, h in zip(lo, hi)])} for lo, hi in SIGHT_BOXES[kind]]


def footprint_radius(kind):
    """How far from its origin the model reaches over the ground."""
    return max(math.hypot(x, z) for lo, hi in SIGHT_BOXES[kind] for x in (lo[0], hi[0]) for z in (lo[2], hi[2]))


def offset(p, heading, dx, dz):
    """The ground point `dx` to the right and `dz` ahead of `p` for something turned to `heading`."""
    h = math.radians(heading)
    return [p[0] + dx * math.cos(h) + dz * math.sin(h), 0.0, p[2] - dx * math.sin(h) + dz * math.cos(h)]


def sight(name, kind, pos, heading, color, solid=True):
    """A sight model standing on the ground at `pos`, its front (-x) turned towards the road by
    `heading`; solid as drawn unless it is a cut scene's actor."""
    comps = [mesh(kind, color, shadow=True)] + (sight_solids(kind) if solid else [])
    return obj(name, comps, pos=[pos[0], 0, pos[2]], rot=[0, round(heading, 2), 0])


HEADROOM = 4.6   # m: what is higher than this over the road stops no bus (the fuel station's canopy)
KERB_OUT = 4.75  # m from the centre line to the pavement's side of the kerb


def road_clearance(lay, kind, pos, heading, scale=1.0):
    """Metres the model's parts lower than HEADROOM keep from the road's edge (negative where one
    stands on it), sampled along their outlines; `lay` is the level's road."""
    worst = 1e9
    for lo, hi in SIGHT_BOXES[kind]:
        if lo[1] * scale >= HEADROOM:
            continue
        nx = max(1, int(math.ceil(hi[0] - lo[0])))
        nz = max(1, int(math.ceil(hi[2] - lo[2])))
        for i in range(nx + 1):
            for j in range(nz + 1):
                if 0 < i < nx and 0 < j < nz:
                    continue
                x = lo[0] + (hi[0] - lo[0]) * i / nx
                z = lo[2] + (hi[2] - lo[2]) * j / nz
                p = offset(pos, heading, x * scale, z * scale)
                worst = min(worst, lay.distance(p[0], p[2]) - KERB_OUT)
    return worst
