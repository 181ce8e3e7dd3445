"""Signs and street furniture with readable faces, as src/platform/models/sign_models.cpp builds
them: numbers made of digits, an object each (line numbers on the stop signs, speed limits), the
speed-limit disc, bend warnings, the level's own boards, the floating arrows, the finish gantry,
the fuel island, benches, bins, bollards, trees and street-name plates; with the colliders of
what stands (from the same numbers)."""
from .objects import mesh, obj, r3

DIGIT_ADVANCE = 6.0 / 7.0   # of a digit's height, glyph and gap (the models' dot font)
SPEED_SIGN_Y = 2.25         # m: the disc's middle
SPEED_SIGN_FACE = 0.072     # m: the disc's face in front of the post
STREET_NAMES = 4            # plates name_plate_0 .. _3
TREE_KINDS = ("tree_broad", "tree_conifer", "tree_birch")
# trunk radius, crown bottom, crown radius, height (as tree_measures)
TREES = {"tree_broad": (0.17, 1.6, 1.225, 4.7), "tree_conifer": (0.16, 0.9, 1.5, 7.5),
         "tree_birch": (0.1, 2.0, 1.1, 6.5)}
# Board meshes of the record signs: half width, half height (0.2 m thick).
BOARDS = {"gudluck": ("board_good_luck", 2.0, 1.0), "par1": ("board_park_1", 0.5, 0.5),
          "par2": ("board_park_2", 0.5, 0.5), "par3": ("board_park_3", 0.5, 0.5),
          "left": ("board_turn_left", 1.0, 1.0)}


def _box(size, center):
    return {"type": "BoxCollider", "size": r3(size), "center": r3(center)}


def _tree_solids(kind):
    trunk, lo, r, hgt = TREES[kind]
    return [_box([2.6 * trunk, lo + 0.5, 2.6 * trunk], [0, (lo + 0.5) / 2, 0]),
            {"type": "CapsuleCollider", "radius": r, "height": round(hgt - lo, 3), "center": r3([0, (lo + hgt) / 2, 0])}]


SIGN_SOLIDS = {
    # Post and disc.
    "speed_sign": [_box([0.07, 2.2, 0.07], [0, 1.1, 0]), _box([0.8, 0.8, 0.107], [0, SPEED_SIGN_Y, 0.0185])],
    # Two posts with their feet, and the banner between them.
    "finish_gantry": [_box([0.6, 5.6, 0.6], [-7.2, 2.8, 0]), _box([0.6, 5.6, 0.6], [7.2, 2.8, 0]),
                      _box([15.0, 1.1, 0.204], [0, 5.05, 0])],
    # The island with its pumps.
    "pump_island": [_box([1.24, 0.2, 5.24], [0, 0.1, 0]), _box([0.8, 1.75, 0.74], [0, 1.075, -1.3]),
                    _box([0.8, 1.75, 0.74], [0, 1.075, 1.3])],
    "bench": [_box([1.8, 0.9, 0.45], [0, 0.45, -0.025])],
    "litter_bin": [_box([0.48, 0.95, 0.48], [0, 0.475, 0])],
    "bollard": [_box([0.22, 1.0, 0.22], [0, 0.5, 0])],
    # Post and plate.
    "name_plate_0": [_box([0.08, 2.6, 0.08], [0, 1.3, 0]), _box([1.4, 0.3, 0.064], [0, 2.45, 0])],
}
for _k in range(1, STREET_NAMES):
    SIGN_SOLIDS["name_plate_%d" % _k] = SIGN_SOLIDS["name_plate_0"]
for _kind in TREE_KINDS:
    SIGN_SOLIDS[_kind] = _tree_solids(_kind)
for _name, (_mesh, _hw, _hh) in BOARDS.items():
    SIGN_SOLIDS[_mesh] = [_box([2 * _hw, 2 * _hh, 0.2], [0, 0, 0])]


def solids(kind):
    return [dict(c) for c in SIGN_SOLIDS[kind]]


def number(text, centre, facing, height, color, name="Digit"):
    """An object per character of `text`, centred on `centre` (x, y, z in the parent's
    frame) on a face looking +z (facing 1) or -z (-1), as the reader sees it."""
    out = []
    n = len(text)
    for i, ch in enumerate(text):
        # The reader's right is -x on a face looking +z (the world is left-handed).
        dx = (i - (n - 1) / 2.0) * DIGIT_ADVANCE * height * -facing
        out.append(obj("%s%d%s" % (name, i, "F" if facing > 0 else "B"), [mesh("digit_%s" % ch, color)],
                       pos=[centre[0] + dx, centre[1], centre[2]], rot=[0, 0 if facing > 0 else 180, 0],
                       scale=[height, height, height]))
    return out


def speed_sign(name, x, z, heading, kmh):
    """A speed-limit disc on its post facing the driver coming along `heading`, showing `kmh`."""
    digits = number(str(int(kmh)), [0, SPEED_SIGN_Y, SPEED_SIGN_FACE + 0.004], 1, 0.3, [0.05, 0.05, 0.06])
    return obj(name, [mesh("speed_sign", [1, 1, 1])] + solids("speed_sign"), digits, pos=[x, 0, z],
               rot=[0, round(heading + 180, 2), 0])


def line_number(n):
    """The digits on a shelter's bus-stop sign: the line is the level's number, as the bus's
    destination display shows it; both faces of the sign's yellow panel."""
    # The sign plate stands at x -0.6, z 2.6 of the shelter, its panel's faces 0.035 m either side.
    out = []
    for facing in (1, -1):
        out += number(str(n), [-0.6, 2.59, 2.6 + facing * 0.036], facing, 0.13, [0.06, 0.06, 0.08])
    return out


def board(name, pos, active):
    """A record sign: its board on a post down to the ground."""
    kind, hw, hh = BOARDS[name]
    post_h = max(0.5, pos[1] - hh)
    pole = obj("Pole", [mesh("cylinder", [0.5, 0.5, 0.52])] + [{"type": "BoxCollider"}],
               pos=[0, -hh - post_h / 2, 0], scale=[0.1, post_h, 0.1])
    return obj(name, [mesh(kind, [1, 1, 1])] + solids(kind), [pole], pos=pos, active=active)


def tree(name, x, z, kind, crown):
    return obj(name, [mesh(kind, crown, shadow=True)] + solids(kind), pos=[x, 0, z])


def furniture(name, kind, x, z, heading, color=(1, 1, 1)):
    return obj(name, [mesh(kind, list(color))] + solids(kind), pos=[x, 0, z], rot=[0, round(heading, 2), 0])
