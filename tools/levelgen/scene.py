"""The whole driving scene: the scene-wide objects around the forty level roots, in file order.

A new scene-wide group is a function (levels) -> object or list of objects, put into SECTIONS at
the place it should stand in the file."""
from .buses import buses
from .controllers import gameplay_fields, stop_controller
from .cutscenes import missions, stop_cut_scenes
from .hud import canvases
from .level import level_root, new_level
from .objects import box, mesh, obj
from .passengers import level1_figures, passenger_slots, passengers, riders
from .world import LevelError
from .records import rec_of
from .scenery import environment
from .signs import board
from .world import LANE, START_Y, all_levels, level_x


class Scene:
    """The levels (number -> Level, roots built) and the level controller's component."""

    def __init__(self):
        self.levels = {n: new_level(n) for n in all_levels()}
        self.roots = [level_root(self.levels[n]) for n in all_levels()]
        # Level 1's two figures live in its own root (hidden with it in every other level).
        self.roots[0]["children"] += level1_figures()
        self.controller = gameplay_fields()


def build():
    scene = Scene()
    objects = []
    for section in SECTIONS:
        part = section(scene)
        objects += part if isinstance(part, list) else [part]
    return {"objects": objects}


def level_controller(scene):
    return obj("LevelController", [scene.controller])


def sky_and_lights(scene):
    return [obj("Sky", children=[
                obj("Day", [{"type": "SkyMaterial", "initial": True}]),
                obj("Night", [{"type": "SkyMaterial", "top": [0.02, 0.03, 0.1], "horizon": [0.08, 0.1, 0.2],
                               "ambient": [0.3, 0.3, 0.42], "fog": [0.05, 0.06, 0.12], "stars": True}]),
                # Between the two: the levels whose records ask for it put it up for the day sky.
                obj("Dusk", [{"type": "SkyMaterial", "top": [0.22, 0.27, 0.52], "horizon": [0.98, 0.62, 0.38],
                              "ambient": [0.42, 0.36, 0.42], "fog": [0.72, 0.55, 0.5], "lamps": True}])]),
            obj("dirlight", [{"type": "Light", "kind": "directional", "intensity": 1.0}], rot=[50, -30, 0]),
            obj("spotlight", [{"type": "Light", "kind": "spot", "intensity": 2.0, "range": 60, "angle": 50}],
                pos=[0, 12, 0], rot=[90, 0, 0], active=False)]


def cameras(scene):
    # The chase camera follows bus 0 (its target is one object, fixed in the file).
    chase = obj("rcccam", [{"type": "Camera", "fov": 60, "far_clip": 600},
                           {"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": 14, "height": 5,
                            "smoothing": 4, "avoid_obstacles": True, "wall_tag": "boundry",
                            "switchable": True}], [obj("BusWatch", pos=[0, 0, 14.4])], pos=[0, 7, -14],
                rot=[15, 0, 0])
    # The stop table's right and left cameras ride on a rig that stands on the driven bus, facing
    # its way, so a stop shows the bus from its door side or the far side wherever the stop is.
    rig = obj("StopRig", [{"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": 0.01,
                           "height": 1.5, "smoothing": 0, "look_height": 1.5}], [
        obj("rcam", [{"type": "Camera", "fov": 55}], pos=[9, 2.5, 5], rot=[12, -118, 0], active=False),
        obj("lcam", [{"type": "Camera", "fov": 55}], pos=[-9, 2.5, 5], rot=[12, 118, 0], active=False)],
        pos=[0, 1.5, 0])
    # The stop camera looks back at the halted bus from ahead of it, wherever the stop is, so the
    # passengers at its front door are in view.
    stop_cams = obj("StopCams", children=[obj("camera_pick_drop", [
        {"type": "Camera"}, {"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": -12, "height": 4.5,
                             "smoothing": 0, "look_height": 1.2}], pos=[6, 3, 40], rot=[10, -30, 0], active=False)])
    return [chase, rig, stop_cams]


def levels_and_starts(scene):
    return [obj("Levels", children=scene.roots),
            obj("StartPoints", children=[obj("S%d" % n, pos=[level_x(n) + LANE, START_Y, 0]) for n in all_levels()])]


def the_buses(scene):
    walkers_of = {n: level.walkers for n, level in scene.levels.items()}
    slots = passenger_slots(walkers_of)
    on_board = riders(walkers_of)
    return buses(scene.controller, lambda b: stop_controller(b, on_board, slots))


# The boards the "goodluck", "enter" and "exit" answers show and hide: whether each is shown at start.
SIGN_LOOK = {"gudluck": True, "par1": False, "par2": False, "par3": False, "left": False}


def street_traffic(scene):
    """The one `traffic` component: it runs the shown level's street (its "Traffic" plan)."""
    return obj("Traffic", [{"type": "traffic", "notice": "/HUD/TrafficNotice"}])


def record_signs(scene):
    """The boards where a record puts them, each on a post down to the ground."""
    signs = {}
    for n in all_levels():
        for name, at in rec_of(n).get("signs", {}).items():
            if name not in SIGN_LOOK:
                raise LevelError("level_%02d.json: no sign \"%s\" (known: %s)" % (n, name, ", ".join(SIGN_LOOK)))
            signs[name] = [level_x(n) + at[0], at[1], at[2]]
    missing = [k for k in SIGN_LOOK if k not in signs]
    if missing:
        raise LevelError("no level record places the signs %s" % ", ".join(missing))
    return obj("Signs", children=[board(k, signs[k], SIGN_LOOK[k]) for k in SIGN_LOOK])


def parking_blocks(scene):
    """The kerb blocks beside each parking bay, shown while parking."""
    blocks = []
    for n in [n for n in all_levels() if rec_of(n)["finish"] == "parking"]:
        bx, bz = scene.levels[n].bay
        for k in range(2):
            blocks.append(box("Block%d_%d" % (n, k), [level_x(n) + bx + (-2.45 if k else 2.45), 0.08, bz],
                              [0.25, 0.16, 13], [0.95, 0.95, 0.95]))
    return obj("parkingblocks", children=blocks, active=False)


def sounds(scene):
    return obj("Sounds", children=[
        obj(n, [{"type": "AudioSource", "clip": c, "play_on_awake": False}])
        for n, c in (("Welcome", "cheer"), ("Drop", "door"), ("Pick", "door"), ("Engine", "engine"),
                     ("TurnLeft", "left"), ("TurnRight", "right"), ("Horn", "horn"), ("Impact", "impact"),
                     ("Refuel", "refuel"))])


# The scene's top-level objects, in file order.
SECTIONS = (level_controller, sky_and_lights, cameras,
            lambda scene: environment(scene.levels),
            levels_and_starts,
            lambda scene: passengers(),
            the_buses, street_traffic, record_signs,
            lambda scene: missions(scene.levels),
            lambda scene: stop_cut_scenes(scene.levels),
            parking_blocks, sounds,
            lambda scene: canvases())
