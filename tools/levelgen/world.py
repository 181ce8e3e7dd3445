"""Where the levels lie and what every mode looks like: the numbers the other modules share."""
import os
from typing import NamedTuple

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVELS_DIR = os.path.join(ROOT, "assets", "levels")
SCENES_DIR = os.path.join(ROOT, "assets", "scenes")

LEVELS = 40
BUSES = 7
LEVEL_SPACING = 100.0  # m between the origins of two levels along x
START_Y = 0.0          # m: a bus object's origin is where its wheels meet the ground

ROAD_HALF = 4.5        # m from the road's centre line to its edge
WALK_OUT = 7.5         # m from the centre line to the outer edge of the pavement
LANE = 2.25            # m: the right-hand lane's centre, right of the centre line
ARC_STEP = 30.0        # degrees of heading per road piece in a bend
STRIP_HALF = 48.0      # m: everything of a level stays within this of its x
TURN_RADIUS = 17.0     # m of a right-angle bend's centre line
BEND_RADIUS = 32.0     # m of a 45-degree bend's centre line
CATCH_HALF = 11.5      # m each side of the centre line a volume reaches: wall to wall, so no line past it misses
APPROACH = 30.0        # m of road before a stop where the bus is slowed to walking pace

WHITE = [0.92, 0.92, 0.9]
YELLOW = [0.95, 0.8, 0.15]


class LevelError(Exception):
    """A level record the generator refuses; the message names every problem."""


class ModeLook(NamedTuple):
    ground: list
    road: list
    pavement: list
    fence: list


MODE_LOOK = {
    1: ModeLook([0.42, 0.44, 0.40], [0.2, 0.2, 0.22], [0.68, 0.66, 0.62], [0.25, 0.35, 0.25]),
    2: ModeLook([0.50, 0.45, 0.36], [0.17, 0.16, 0.16], [0.55, 0.52, 0.48], [0.45, 0.45, 0.5]),
    3: ModeLook([0.30, 0.42, 0.28], [0.22, 0.22, 0.24], [0.62, 0.62, 0.6], [0.3, 0.3, 0.32]),
    4: ModeLook([0.36, 0.55, 0.30], [0.24, 0.23, 0.25], [0.72, 0.64, 0.50], [0.45, 0.32, 0.2]),
}


def level_x(n):
    return (n - 1) * LEVEL_SPACING


def mode_of(n):
    return (n - 1) // 10 + 1


def all_levels():
    return range(1, LEVELS + 1)
