"""The seven buses of the driving scene: their drawn parts (body, signs, doors, wheels, lamps),
tyre triggers, collider and vehicle, and the stop controller each carries. What each bus is comes
from its record in assets/buses.json, which the game's vehicle, models and garage read too."""
import functools
import json
import math
import os
from typing import NamedTuple

from .cab import inside, rider_points
from .objects import mesh, obj
from .world import BUSES, ROOT, START_Y, LevelError

BUS_RECORDS = os.path.join(ROOT, "assets", "buses.json")

BUS_COLOURS = [[0.9, 0.75, 0.1], [0.85, 0.2, 0.15], [0.2, 0.45, 0.85], [0.2, 0.7, 0.3],
               [0.95, 0.95, 0.95], [0.6, 0.3, 0.7], [0.95, 0.5, 0.1]]


class BusModel(NamedTuple):
    """A bus model's record (metres, z forward from the bus's centre)."""
    mesh: str
    length: float
    height: float         # roof height
    bonnet: float         # bonnet length ahead of the windscreen
    nose: float           # windscreen set-back from its foot to its top
    screen: float         # height of the windscreen's foot
    door_z: float         # front door hinge
    mass: float           # kg
    half_extents: list    # the vehicle's body box, half sizes
    wheels: list          # (x, z) front left, front right, rear left, rear right
    wheel_radius: float
    half_width: float = 1.25


# The vehicle's defaults (src/engine/bus_defaults.cpp) for what a record leaves out.
DEFAULTS = {"mass": 12000, "half_extents": [1.25, 1.5, 5.5], "wheel_half_track": 1.05, "front_axle_z": 3.3,
            "rear_axle_z": -2.7, "wheel_radius": 0.5}


def read_bus_models(path=BUS_RECORDS):
    """The bus models in bus order from the records file; a LevelError names what is wrong."""
    name = os.path.relpath(path, ROOT)
    try:
        with open(path, encoding="utf-8") as fh:
            buses = json.load(fh)["buses"]
        models = [bus_model(b) for b in buses]
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        raise LevelError("%s: %s" % (name, e or type(e).__name__))
    if len(models) != BUSES:
        raise LevelError("%s: %d bus records; the driving scene has %d buses" % (name, len(models), BUSES))
    return models


def bus_model(rec):
    body, tuning = rec["body"], dict(DEFAULTS, **rec.get("tuning", {}))
    numbers = [body[k] for k in ("length", "height", "bonnet", "nose", "screen", "door_z")] + \
        [tuning[k] for k in ("mass", "wheel_half_track", "front_axle_z", "rear_axle_z", "wheel_radius")] + \
        list(tuning["half_extents"])
    if not all(isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v) for v in numbers):
        raise ValueError("bus \"%s\": its measures must be numbers" % rec.get("model"))
    track, front, rear = tuning["wheel_half_track"], tuning["front_axle_z"], tuning["rear_axle_z"]
    return BusModel(rec["model"], body["length"], body["height"], body["bonnet"], body["nose"], body["screen"],
                    body["door_z"], tuning["mass"], list(tuning["half_extents"]),
                    [(-track, front), (track, front), (-track, rear), (track, rear)], tuning["wheel_radius"],
                    body.get("half_width", 1.25))


@functools.lru_cache(maxsize=None)
def bus_models():
    """The records, read once (when the scene is first built, so a bad file is reported as one)."""
    return tuple(read_bus_models())


def collider(model):
    """The body box standing 0.1 m off the ground."""
    hx, hy, hz = model.half_extents
    return {"type": "BoxCollider", "center": [0, round(hy + 0.1, 3), 0], "size": [2 * hx, 2 * hy, 2 * hz]}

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


def route_signs(model, root):
    """A dark board with the route number (the level) lit on it, ahead and behind. Boards and
    digits are planes facing out, so from the driver's seat (behind the board) nothing shows."""
    front, back = model.length / 2, -model.length / 2
    sign_y = model.height - 0.26
    sign_z = front - model.bonnet - model.nose * (sign_y - model.screen) / (model.height - 0.12 - model.screen) + 0.03
    sign = obj("RouteSign", [mesh("plane", [0.04, 0.04, 0.05], emissive=True)], pos=[0, sign_y, sign_z + 0.03],
               rot=[90, 0, 0], scale=[1.7, 1, 0.2])
    # Turned to face out of the bus the way they are read: local +x is the reader's right.
    front_no = route_number("FrontNumber", root + "/FrontNumber", [0.55, sign_y, sign_z + 0.04], 180)
    rear_y = min(model.height - 0.45, 2.6)
    rear_board = obj("RearSign", [mesh("plane", [0.04, 0.04, 0.05], emissive=True)], pos=[0, rear_y, back - 0.04],
                     rot=[-90, 0, 0], scale=[0.6, 1, 0.26])
    rear_no = route_number("RearNumber", root + "/RearNumber", [0, rear_y, back - 0.05], 0)
    return sign, [front_no, rear_board, rear_no]


def bus_lamps(model, root):
    """Head and tail lamps, indicators, and the BusLamps component that drives them through `root`."""
    front, back = model.length / 2, -model.length / 2

    def lamp(name, x, z, c, size=(0.4, 0.25)):
        return obj(name, [mesh("box", c, emissive=True)], pos=[x, 0.9, z], scale=[size[0], size[1], 0.05])

    lights = [lamp("Light%d" % k, x, z, c)
              for k, (x, z, c) in enumerate([(-0.9, front + 0.01, [1, 1, 0.85]), (0.9, front + 0.01, [1, 1, 0.85]),
                                            (-0.9, back - 0.01, [0.35, 0.04, 0.04]),
                                            (0.9, back - 0.01, [0.35, 0.04, 0.04])])]
    blinkers = [lamp("Indicator%d" % k, x, z, [0.35, 0.22, 0.05], (0.14, 0.18))
                for k, (x, z) in enumerate([(-1.17, front + 0.01), (1.17, front + 0.01), (-1.17, back - 0.01),
                                            (1.17, back - 0.01)])]
    component = {"type": "BusLamps", "brake": [root + "/Light2", root + "/Light3"],
                 "left": [root + "/Indicator0", root + "/Indicator2"],
                 "right": [root + "/Indicator1", root + "/Indicator3"]}
    return lights + blinkers, component


def bus_look(b, colour, root):
    """A bus model's drawn parts: body, lit destination sign, doors, wheels, lamps. `root` is the
    bus object's path (lamps and wheels are driven through it)."""
    model = bus_models()[b]
    back = -model.length / 2
    # Drawn without its side and front glass, so the cab and the riders show through the windows.
    body = obj("Body", [dict(mesh(model.mesh, colour, shadow=True), see_through=True)])
    sign, numbers = route_signs(model, root)
    # A plug door: the leaf steps out and slides back along the body.
    doors = obj("Bus_Doors", [{"type": "Animator", "motion": "slide", "parameter": "doors", "axis": [0.12, 0, -1],
                               "amount": 0.95}],
                [obj("Door", [mesh("bus_door", colour)], pos=[0.0, 0, 0.45])], pos=[1.3, 1.4, model.door_z])
    exhaust = obj("Exhaust", [dict(EXHAUST)], [obj("Puff%d" % k, [mesh("sphere", [0.72, 0.72, 0.74, 0])])
                                               for k in range(4)], pos=[-0.8, 0.35, back - 0.1])
    wheels = [obj("Wheel%d" % (k + 1), children=[
                  obj("Rim", [mesh("wheel", [1, 1, 1])], rot=[0, 0, 90], scale=[1.0, 0.36, 1.0])],
                  pos=[x, model.wheel_radius, z])
              for k, (x, z) in enumerate(model.wheels)]
    lamps, lamps_component = bus_lamps(model, root)
    return [body, sign, doors] + wheels + lamps + numbers + [exhaust], lamps_component


def tyre_triggers(model):
    """A trigger sphere at each wheel, tagged "tyre1".."tyre4": the parking bay counts them."""
    r = model.wheel_radius
    return [obj("Tyre%d" % (k + 1), [{"type": "SphereCollider", "isTrigger": True, "radius": r}],
                pos=[x, r, z], tag="tyre%d" % (k + 1))
            for k, (x, z) in enumerate(model.wheels)]


def bus(b, level_controller, stop_controller):
    """Bus b with the level controller's component (every bus carries a copy) and its stop controller."""
    root = "/Buses/Bus%d" % b
    model = bus_models()[b]
    look, lamps = bus_look(b, BUS_COLOURS[b], root)
    comps = [{"type": "Rigidbody", "mass": model.mass}, collider(model),
             # The vehicle is its model's record; it poses the wheel visuals (spin with speed, steer at the front).
             {"type": "Vehicle", "controls": "/rcc_convas_gp", "tuning": {"model": model.mesh},
              "wheels": [root + "/Wheel%d" % (k + 1) for k in range(4)]},
             dict(level_controller),
             # Turn prompts: the level's "LEFT"/"RIGHT" markers before bends play these while the bus is in them.
             {"type": "VOICES", "LEFT_TURN": "/Sounds/TurnLeft", "RIGHT_TURN": "/Sounds/TurnRight"}, lamps,
             stop_controller(b),
             # Collisions, kerbs, red lights and harsh brakes from the level's start.
             {"type": "driving_score", "impact_sound": "/Sounds/Impact", "notice": "/HUD/CollisionNotice"}]
    # Boarding passengers walk to Door (outside the door), then to Seat; both ride with the bus.
    points = rider_points(model)
    # Headlamps: a spot light ahead of the bus, which is what lights the road at night.
    headlamps = [obj("Headlamps", [{"type": "Light", "kind": "spot", "color": [1, 0.95, 0.8, 1], "intensity": 1.6,
                                    "range": 45, "angle": 55}], pos=[0, 1.3, model.length / 2 + 0.2], rot=[12, 0, 0])]
    return obj("Bus%d" % b, comps, look[:3] + tyre_triggers(model) + points + look[3:] + headlamps + inside(model, root),
               pos=[0, START_Y, 0], active=False)


def buses(level_controller, stop_controller):
    return obj("Buses", children=[bus(b, level_controller, stop_controller) for b in range(BUSES)])
