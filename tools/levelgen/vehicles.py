"""Road vehicles standing in the scene (parked cars, the taxi rank, the coach park's neighbours,
the cut scenes' cars and trucks): their measures as src/platform/models/vehicle_models.cpp builds
them, their colliders from the same numbers, and the wheels each stands on."""
from typing import NamedTuple

from .objects import mesh, obj, r3


class Measures(NamedTuple):
    length: float
    half_width: float   # mirrors included
    height: float
    sill: float         # the body's underside
    body_top: float     # top of the lower body
    cabin_half_width: float
    cabin_back: float
    cabin_front: float
    wheel_radius: float
    track: float        # x of the wheels' centres
    axles: tuple        # z of each axle
    mirror_y: float     # bottom of the mirrors (0.16 m tall, 0.1 m long)
    mirror_z: float


# The same numbers as the model's table (tests/street_models_test.cpp checks the drawn extents).
VEHICLES = {
    "car_hatchback": Measures(4.1, 0.96, 1.5, 0.26, 0.86, 0.78, -1.95, 0.55, 0.32, 0.76, (1.3, -1.3), 0.94, 0.4),
    "car_saloon": Measures(4.3, 0.98, 1.45, 0.26, 0.84, 0.8, -1.2, 0.75, 0.32, 0.78, (1.4, -1.35), 0.92, 0.6),
    "taxi": Measures(4.3, 0.98, 1.72, 0.26, 0.84, 0.8, -1.2, 0.75, 0.32, 0.78, (1.4, -1.35), 0.92, 0.6),
    "police_car": Measures(4.3, 0.98, 1.64, 0.26, 0.84, 0.8, -1.2, 0.75, 0.32, 0.78, (1.4, -1.35), 0.92, 0.6),
    "van": Measures(6.0, 1.05, 2.35, 0.34, 1.1, 0.95, -3.0, 2.75, 0.36, 0.84, (2.05, -1.9), 1.35, 2.4),
    "ambulance": Measures(6.2, 1.12, 2.82, 0.34, 1.1, 1.02, -3.1, 2.85, 0.38, 0.86, (2.15, -1.95), 1.5, 2.45),
    "fire_engine": Measures(8.2, 1.32, 3.25, 0.45, 1.25, 1.2, -4.1, 3.85, 0.5, 0.98, (2.75, -1.9), 1.8, 3.55),
    "fuel_tanker": Measures(9.6, 1.32, 3.3, 0.45, 1.25, 1.22, -4.8, 4.55, 0.5, 0.98, (3.35, -2.6, -3.9), 1.8, 4.25),
}
VEHICLE_KINDS = tuple(VEHICLES)
WHEEL_WIDTH = 0.24


def vehicle_solids(kind):
    """Lower body (between the wheel arches' tops and the bonnet), cabin or box body, and mirrors."""
    m = VEHICLES[kind]
    body_w = m.half_width - 0.1

    def b(size, center):
        return {"type": "BoxCollider", "size": r3(size), "center": r3(center)}
    return [b([2 * body_w, m.body_top - m.sill, m.length], [0, (m.sill + m.body_top) / 2, 0]),
            b([2 * m.cabin_half_width, m.height - m.body_top, m.cabin_front - m.cabin_back],
              [0, (m.body_top + m.height) / 2, (m.cabin_back + m.cabin_front) / 2]),
            b([2 * m.half_width, 0.16, 0.1], [0, m.mirror_y + 0.08, m.mirror_z])]


def wheels(kind, rolling=0.0):
    """The wheels under a vehicle, turned on their axles (the wheel mesh's axis is y); `rolling`
    m/s spins them as the vehicle moves at that speed."""
    m = VEHICLES[kind]
    out = []
    for k, z in enumerate(m.axles):
        for side in (-1, 1):
            comps = [mesh("wheel", [1, 1, 1])]
            if rolling:
                # About the wheel's own axis, which the roll turns to point along -x.
                comps.append({"type": "Animator", "motion": "spin", "axis": [0, 1, 0],
                              "speed": round(-rolling / m.wheel_radius * 57.2958, 1)})
            out.append(obj("Wheel%d%s" % (k, "L" if side < 0 else "R"), comps,
                           pos=[side * (m.track + 0.01), m.wheel_radius, z], rot=[0, 0, 90],
                           scale=[2 * m.wheel_radius, WHEEL_WIDTH, 2 * m.wheel_radius]))
    return out


def beacons(kind, left, right, rate=2.5):
    """Flashing lamps on the roof gear: two that blink in turn while the vehicle is shown."""
    m = VEHICLES[kind]
    if kind == "police_car":
        y, z, dx, size = m.height - 0.075, (-0.85 - 0.15) / 2, 0.28, [0.5, 0.12, 0.24]
    elif kind == "ambulance":
        y, z, dx, size = m.height - 0.06, 3.1 - 1.75, m.cabin_half_width - 0.05, [0.25, 0.13, 0.23]
    else:  # the fire engine's cab
        y, z, dx, size = m.height - 0.55 + 0.28, 4.1 - 0.75, m.cabin_half_width - 0.2, [0.27, 0.17, 0.31]
    out = []
    for k, (side, colour) in enumerate(((-1, left), (1, right))):
        out.append(obj("Beacon%d" % k, [mesh("box", colour, emissive=True),
                                        {"type": "Animator", "motion": "blink", "speed": rate, "amount": 0.5 * k}],
                       pos=[side * dx, y, z], scale=size))
    return out


def vehicle(name, kind, pos, heading, color, solid=True, rolling=0.0, kids=None, active=True):
    """A modelled vehicle standing on the ground at `pos` (x, y, z), on its wheels."""
    comps = [mesh(kind, color, shadow=True)] + (vehicle_solids(kind) if solid else [])
    return obj(name, comps, (kids or []) + wheels(kind, rolling), pos=pos, rot=[0, round(heading, 2), 0],
               active=active)
