"""The seven buses of the driving scene: their drawn parts (body, signs, doors, wheels, lamps),
tyre triggers, collider and vehicle, and the stop controller each carries."""
from typing import NamedTuple

from .objects import mesh, obj
from .world import BUSES, START_Y

BUS_COLOURS = [[0.9, 0.75, 0.1], [0.85, 0.2, 0.15], [0.2, 0.45, 0.85], [0.2, 0.7, 0.3],
               [0.95, 0.95, 0.95], [0.6, 0.3, 0.7], [0.95, 0.5, 0.1]]


class BusModel(NamedTuple):
    """A modelled bus as the renderer builds it (metres, z forward from the bus's centre)."""
    mesh: str
    length: float
    height: float         # roof height
    bonnet: float         # bonnet length ahead of the windscreen
    nose: float           # windscreen set-back from its foot to its top
    screen: float         # height of the windscreen's foot
    door_z: float         # front door hinge


# In bus order.
BUS_MODELS = [BusModel("bus_city", 11.0, 3.0, 0.0, 0.45, 1.2, 4.0),
              BusModel("bus_lowfloor", 11.0, 2.95, 0.0, 0.25, 0.9, 4.0),
              BusModel("bus_articulated", 12.0, 3.0, 0.0, 0.45, 1.2, 4.0),
              BusModel("bus_doubledecker", 11.0, 4.2, 0.0, 0.15, 1.15, 4.0),
              BusModel("bus_coach", 12.0, 3.45, 0.0, 0.9, 1.3, 4.0),
              BusModel("bus_minibus", 8.6, 2.7, 0.9, 0.55, 1.2, 1.8),
              BusModel("bus_school", 11.0, 3.05, 1.6, 0.1, 1.6, 2.65)]
# (x, z) of the wheels: front left, front right, rear left, rear right.
WHEELS = [(-1.1, 3.3), (1.1, 3.3), (-1.1, -2.7), (1.1, -2.7)]
MASS = 12000
COLLIDER = {"type": "BoxCollider", "center": [0, 1.6, 0], "size": [2.5, 3.0, 11.0]}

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
    model = BUS_MODELS[b]
    back = -model.length / 2
    body = obj("Body", [mesh(model.mesh, colour, shadow=True)])
    sign, numbers = route_signs(model, root)
    # A plug door: the leaf steps out and slides back along the body.
    doors = obj("Bus_Doors", [{"type": "Animator", "motion": "slide", "parameter": "doors", "axis": [0.12, 0, -1],
                               "amount": 0.95}],
                [obj("Door", [mesh("bus_door", colour)], pos=[0.0, 0, 0.45])], pos=[1.3, 1.4, model.door_z])
    exhaust = obj("Exhaust", [dict(EXHAUST)], [obj("Puff%d" % k, [mesh("sphere", [0.72, 0.72, 0.74, 0])])
                                               for k in range(4)], pos=[-0.8, 0.35, back - 0.1])
    wheels = [obj("Wheel%d" % (k + 1), children=[
                  obj("Rim", [mesh("wheel", [1, 1, 1])], rot=[0, 0, 90], scale=[1.0, 0.36, 1.0])], pos=[x, 0.5, z])
              for k, (x, z) in enumerate(WHEELS)]
    lamps, lamps_component = bus_lamps(model, root)
    return [body, sign, doors] + wheels + lamps + numbers + [exhaust], lamps_component


def tyre_triggers():
    """A trigger sphere at each wheel, tagged "tyre1".."tyre4": the parking bay counts them."""
    return [obj("Tyre%d" % (k + 1), [{"type": "SphereCollider", "isTrigger": True, "radius": 0.5}],
                pos=[x, 0.5, z], tag="tyre%d" % (k + 1))
            for k, (x, z) in enumerate(WHEELS)]


def bus(b, level_controller, stop_controller):
    """Bus b with the level controller's component (every bus carries a copy) and its stop controller."""
    root = "/Buses/Bus%d" % b
    model = BUS_MODELS[b]
    look, lamps = bus_look(b, BUS_COLOURS[b], root)
    comps = [{"type": "Rigidbody", "mass": MASS}, dict(COLLIDER),
             # The vehicle poses the wheel visuals (spin with speed, steer at the front).
             {"type": "Vehicle", "controls": "/rcc_convas_gp", "tuning": {"mass": MASS},
              "wheels": [root + "/Wheel%d" % (k + 1) for k in range(4)]},
             dict(level_controller),
             # Turn prompts: the level's "LEFT"/"RIGHT" markers before bends play these while the bus is in them.
             {"type": "VOICES", "LEFT_TURN": "/Sounds/TurnLeft", "RIGHT_TURN": "/Sounds/TurnRight"}, lamps,
             stop_controller(b),
             # Collisions, kerbs, red lights and harsh brakes from the level's start.
             {"type": "driving_score", "impact_sound": "/Sounds/Impact", "notice": "/HUD/CollisionNotice"}]
    # Boarding passengers walk to Door (outside the door), then to Seat; both ride with the bus.
    points = [obj("Door", pos=[1.9, 0, model.door_z]), obj("Seat", pos=[0.5, 0, 1.5])]
    # Headlamps: a spot light ahead of the bus, which is what lights the road at night.
    headlamps = [obj("Headlamps", [{"type": "Light", "kind": "spot", "color": [1, 0.95, 0.8, 1], "intensity": 1.6,
                                    "range": 45, "angle": 55}], pos=[0, 1.3, model.length / 2 + 0.2], rot=[12, 0, 0])]
    return obj("Bus%d" % b, comps, look[:3] + tyre_triggers() + points + look[3:] + headlamps,
               pos=[0, START_Y, 0], active=False)


def buses(level_controller, stop_controller):
    return obj("Buses", children=[bus(b, level_controller, stop_controller) for b in range(BUSES)])
