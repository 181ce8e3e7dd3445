#!/usr/bin/env python3
"""Writes assets/scenes/gameplay.json: the driving scene with its forty levels.

Every level is laid out the same way at its own place along x: a ground slab,
a straight road, boundary walls tagged "boundry" well clear of the start, and
the level's own volumes (finish, first stop, missions, parking bay).

Components written by other modules are emitted only when their registration
exists in the source tree (or when asked for with the flags below), so the
scene always loads with the code it is built against.

    tools/make_gameplay_scene.py [--out FILE] [--stop-controller yes|no|auto]
                                 [--walkers yes|no|auto] [--parking yes|no|auto]
"""
import argparse
import json
import os
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LEVELS = 40
BUSES = 7
LEVEL_SPACING = 100.0  # m between the origins of two levels along x
ROAD_LENGTH = 240.0    # m
HALF_WIDTH = 19.0      # m from the road's centre line to a side wall
START_Y = 0.0          # m: a bus object's origin is where its wheels meet the ground
FINISH_Z = 200.0       # m from the start
BUS_COLOURS = [[0.9, 0.75, 0.1], [0.85, 0.2, 0.15], [0.2, 0.45, 0.85], [0.2, 0.7, 0.3],
               [0.95, 0.95, 0.95], [0.6, 0.3, 0.7], [0.95, 0.5, 0.1]]
# Waiting passengers' boarding names (the stop answers compare object names).
BOARDING_NAMES = ["Civilian_Female02", "Civilian_Female021", "Civilian_Female01", "Civilian_Male01",
                  "Model_F_Grandmother", "Civilian_Mother", "Model_M_Salesman_01", "Civilian_Mother1",
                  "NewsReader", "Prisoner_02"]
INSTRUCTIONS = {
    30: "PARK THE COACH IN THE MARKED BAY",
    31: "PICK UP THE TOURIST AND FOLLOW THE POLICE CHASE",
    32: "DRIVE TO THE FUEL STATION AND REFUEL THE COACH",
    33: "TAKE THE TOURISTS PAST THE FIRE SAFELY",
    34: "DROP THE TOURISTS AT THE GYM",
    35: "FIND A FREE SPACE IN THE BUS PARK",
    36: "LET THE AMBULANCE PASS, THEN DRIVE ON",
    37: "WAIT FOR THE CRANE TO CLEAR THE ROAD",
    38: "STOP FOR THE SCHOOL CHILDREN CROSSING",
    39: "WATCH OUT FOR THE FAST TAXI",
    40: "DRIVE THE TOURISTS INTO THE AIRPORT",
}


def registered(component, folder):
    """True when a committed source file under src/game/FOLDER registers COMPONENT.

    Committed, not merely present: the scene file is committed beside the code it needs."""
    pat = re.compile(r"BUSLINE_COMPONENT\(\s*" + re.escape(component) + r"\s*\)")
    try:
        files = subprocess.run(["git", "-C", ROOT, "ls-tree", "-r", "--name-only", "HEAD", "src/game/" + folder],
                               check=True, capture_output=True, text=True).stdout.split()
        for f in files:
            if f.endswith(".cpp"):
                text = subprocess.run(["git", "-C", ROOT, "show", "HEAD:" + f], check=True, capture_output=True,
                                      text=True).stdout
                if pat.search(text):
                    return True
    except (OSError, subprocess.CalledProcessError):
        return False
    return False


def obj(name, components=None, children=None, pos=None, rot=None, scale=None, tag=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = rot
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(kind, color, emissive=False):
    c = {"type": "MeshRenderer", "mesh": kind, "color": color}
    if emissive:
        c["emissive"] = True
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


def level_root(n, parking):
    kids = [
        box("Ground", [0, -0.5, ROAD_LENGTH / 2 - 20], [2 * HALF_WIDTH + 6, 1, ROAD_LENGTH + 20], [0.35, 0.5, 0.3]),
    ]
    kids[0]["components"].append({"type": "BoxCollider"})
    road = [box("Segment%d" % k, [0, 0.02, 10 + 20 * k], [8, 0.04, 19.6], [0.2, 0.2, 0.22]) for k in range(11)]
    kids.append(obj("Road", children=road))
    walls = [
        trigger("Wall_L", "boundry", [-HALF_WIDTH, 3, ROAD_LENGTH / 2 - 10], [1, 6, ROAD_LENGTH + 20]),
        trigger("Wall_R", "boundry", [HALF_WIDTH, 3, ROAD_LENGTH / 2 - 10], [1, 6, ROAD_LENGTH + 20]),
        trigger("Wall_Back", "boundry", [0, 3, -18], [2 * HALF_WIDTH, 6, 1]),
        trigger("Wall_Front", "boundry", [0, 3, ROAD_LENGTH - 2], [2 * HALF_WIDTH, 6, 1]),
    ]
    kids.append(obj("Boundary", children=walls))
    if n == 1:
        kids.append(trigger("PickPoint1", "pickpoint1", [0, 2, 50], [8, 4, 3], [0.2, 0.6, 1.0]))
        kids.append(trigger("Destination1", "destination1", [0, 2, 150], [8, 4, 3], [1.0, 0.6, 0.2],
                            extra=[{"type": "AudioSource", "clip": "chime", "enabled": False}]))
    if n == 2:
        kids.append(trigger("GoodLuck", "goodluck", [0, 2, 30], [8, 4, 1]))
        kids.append(trigger("EnterLeft", "enter", [0, 2, 60], [8, 4, 1]))
        kids.append(trigger("ExitLeft", "exit", [0, 2, 90], [8, 4, 1]))
        kids.append(trigger("Arrow1", "arrow", [0, 1, 110], [2, 2, 2], [1, 0.9, 0.1]))
        kids.append(trigger("Arrow2", "arrow", [0, 1, 130], [2, 2, 2], [1, 0.9, 0.1]))
    if n >= 31:
        kids.append(trigger("Alert", "alert", [0, 2, 40], [8, 4, 1]))
    if n == 33:
        kids.append(trigger("FireZone", "fire", [0, 2, 120], [8, 4, 1]))
    if n == 34:
        kids.append(trigger("GymZone", "gym", [0, 2, 120], [8, 4, 1]))
    if n == 35:
        kids.append(trigger("Finish35", "finish_35", [0, 2, FINISH_Z - 10], [10, 4, 2], [0.4, 1, 0.4]))
    if 21 <= n <= 30:
        bay = trigger("ParkingBay", None, [0, 1.5, FINISH_Z - 20], [5, 3, 13],
                      extra=[{"type": "stay", "parkbtn": "/HUD/parkbtn/Park_%d" % n}] if parking else [])
        bay["children"] = [box("Mark", [0, -0.49, 0], [1, 0.01, 1], [1, 1, 1])]
        kids.append(bay)
    elif n == 32:
        kids.append(trigger("Finish_32", "Finish_32", [0, 2, FINISH_Z], [14, 4, 2], [1, 0.3, 0.3]))
    else:
        kids.append(trigger("Finish", "finish", [0, 2, FINISH_Z], [14, 4, 2], [0.3, 1, 0.3]))
    return obj("Level_%d" % n, pos=[level_x(n), 0, 0], children=kids, active=False)


def buildings(name, levels, palette, height, shown=True):
    kids = []
    for n in levels:
        for k in range(4):
            side = -1 if k % 2 == 0 else 1
            z = 40 + 60 * (k // 2) + (n % 3) * 10
            h = height + (k * 7 + n * 3) % 12
            kids.append(box("B%d_%d" % (n, k), [level_x(n) + side * (HALF_WIDTH + 9), h / 2, z], [12, h, 14],
                            palette[(n + k) % len(palette)]))
    return obj(name, children=kids, active=shown)


def passengers(walkers):
    kids = []
    for i in range(1, 12):
        stop = i if i <= 10 else 1
        name = BOARDING_NAMES[i - 1] if i <= 10 else "Civilian_Male02"
        x = 7.0 if i in (1, 11) else -10.0
        z = 50.0 + (2.0 if i == 11 else 0.0) if i in (1, 11) else 50.0 + 10 * stop
        comps = [{"type": "CapsuleCollider", "isTrigger": True, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
                 {"type": "Animator", "motion": "walk", "parameter": "walk"},
                 {"type": "AudioSource", "clip": "chime", "enabled": False}]
        if walkers and i in (1, 11):
            wp = "/Passengers/Paths/P%d_" % i
            comps.append({"type": "PassengerAI",
                          "waypoints": [wp + "Door", wp + "Seat"],
                          **{"waypoints_%d" % b: [wp + "Door", wp + "Seat"] for b in range(1, 7)},
                          "waypoints_Back": [wp + "Door", wp + "Out"],
                          **{"waypoints_%dBack" % b: [wp + "Door", wp + "Out"] for b in range(1, 5)},
                          "waypoints5Back": [wp + "Door", wp + "Out"], "waypoints6Back": [wp + "Door", wp + "Out"],
                          "Speed": 1.5, "WPradius": 0.3})
        figure = obj("Figure", [mesh("capsule", [0.3 + 0.06 * i, 0.4, 0.8 - 0.05 * i])], pos=[x, 0.9, z])
        figure.pop("position")
        kids.append(obj(name if i != 11 else "Civilian_Male02", comps, [figure], pos=[x, 0, z], rot=[0, -90, 0]))
    for i in range(1, 11):
        kids.append(obj("Tourist%dAtDestination" % i, [mesh("capsule", [0.8, 0.5, 0.3])],
                        pos=[8, 0.9, 150 + 3 * (i - 1)], active=False))
    kids.append(obj("StopSign", [mesh("cylinder", [0.9, 0.9, 0.2])], pos=[4, 1.5, 50], scale=[0.3, 3, 0.3],
                    tag="see1"))
    paths = []
    for i in (1, 11):
        off = 2.0 if i == 11 else 0.0
        # The bus halts with its centre about 7 m short of the pick-up volume: the door is beside it there.
        paths += [obj("P%d_Door" % i, pos=[2.2, 0, 44 + off]), obj("P%d_Seat" % i, pos=[0.4, 0, 44 + off]),
                  obj("P%d_Out" % i, pos=[7, 0, 144 + off])]
    kids.append(obj("Paths", children=paths))
    return obj("Passengers", children=kids)


def tuorist_path(i):
    names = [c for c in BOARDING_NAMES] + ["Civilian_Male02"]
    return "/Passengers/" + names[i - 1]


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
        f["tuorist%dd" % i] = "/Passengers/Tourist%dAtDestination" % i
    f["c1"] = None
    f["tuorist11"] = tuorist_path(11)
    for i in range(1, 12):
        f["anim%d" % i] = tuorist_path(i)
    f.update({"rcam": "/rcam", "lcam": "/lcam", "rcccam": "/rcccam", "pausepanel": "/PauseCanvas/pausepanel",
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
    f["instructions"] = [INSTRUCTIONS.get(n, "LEVEL %d" % n) for n in range(1, LEVELS + 1)]
    comp = {"type": "gameplay"}
    comp.update({k: v for k, v in f.items() if v is not None})
    return comp


def cut_scene(name, kids, extra=None, active=False, pos=None):
    children = [obj("%s_%d" % (name, k), [mesh("box", [0.6, 0.6, 0.7])], pos=[k * 2.0, 1, 0], active=(k == 0))
                for k in range(kids)]
    return obj(name, extra, children, pos=pos, active=active)


def stop_controller(b):
    return {"type": "bus_collision_new", "Bus_Doors": "/Buses/Bus%d/Bus_Doors" % b,
            "camera_pick_drop": "/StopCams/camera_pick_drop", "Rcc_camera_cc": "/rcccam",
            "rcc_convas_cc": "/rcc_convas_gp", "cut_scene_bus_stop": "/CutScenes/cut_scene_bus_stop",
            "drop_35": "/CutScenes/drop_35", "hospital_cut_scene": "/CutScenes/hospital_cut_scene",
            "carane_cut_scene": "/CutScenes/carane_cut_scene", "school_cut_scene": "/CutScenes/school_cut_scene",
            "texi_cut_scene": "/CutScenes/texi_holder/texi_cut_scene", "airport_enter": "/CutScenes/airport_enter",
            "airport": "/CutScenes/airport_holder/airport", "police_cut_scene": "/CutScenes/police_cut_scene",
            "passengers": [tuorist_path(1) if k % 2 == 0 else tuorist_path(11) for k in range(26)],
            "lvl1_10passengers": [], "paseenger_text": "/HUD/PassengerCount",
            "animation_seat": "/HUD/animation_seat", "Welcome": "/Sounds/Welcome", "drop": "/Sounds/Drop",
            "pick": "/Sounds/Pick"}


def bus(b, gp, with_stop):
    tyres = [obj("Tyre%d" % (k + 1), [{"type": "SphereCollider", "isTrigger": True, "radius": 0.5}],
                 pos=p, tag="tyre%d" % (k + 1))
             for k, p in enumerate([[-1.1, 0.5, 3.3], [1.1, 0.5, 3.3], [-1.1, 0.5, -2.7], [1.1, 0.5, -2.7]])]
    doors = obj("Bus_Doors", [{"type": "Animator", "motion": "swing", "parameter": "doors", "axis": [0, 1, 0],
                               "amount": 80}],
                [box("Door", [0.0, 0, 0.4], [0.08, 2.2, 0.9], [0.15, 0.15, 0.2])], pos=[1.3, 1.4, 4.0])
    comps = [{"type": "Rigidbody", "mass": 12000},
             {"type": "BoxCollider", "center": [0, 1.6, 0], "size": [2.5, 3.0, 11.0]},
             {"type": "Vehicle", "controls": "/rcc_convas_gp", "tuning": {"mass": 12000}},
             dict(gp)]
    if with_stop:
        comps.append(stop_controller(b))
    body = box("Body", [0, 1.7, 0], [2.5, 2.6, 11], BUS_COLOURS[b])
    windows = box("Windows", [0, 2.3, 0], [2.55, 0.8, 9.5], [0.15, 0.2, 0.3])
    return obj("Bus%d" % b, comps, [body, windows, doors] + tyres, pos=[0, START_Y, 0], active=False)


def build(stop, walkers, parking):
    gp = gameplay_fields()
    objects = []
    objects.append(obj("LevelController", [gp]))
    objects.append(obj("Sky", children=[
        obj("Day", [{"type": "SkyMaterial", "initial": True}]),
        obj("Night", [{"type": "SkyMaterial", "top": [0.02, 0.03, 0.1], "horizon": [0.08, 0.1, 0.2],
                       "ambient": [0.15, 0.15, 0.25], "fog": [0.05, 0.06, 0.12], "stars": True}])]))
    objects.append(obj("dirlight", [{"type": "Light", "kind": "directional", "intensity": 1.0}], rot=[50, -30, 0]))
    objects.append(obj("spotlight", [{"type": "Light", "kind": "spot", "intensity": 2.0, "range": 60,
                                      "angle": 50}], pos=[0, 12, 0], rot=[90, 0, 0], active=False))
    # The chase camera follows bus 0 (its target is one object, fixed in the file).
    objects.append(obj("rcccam", [{"type": "Camera", "fov": 60, "far_clip": 600},
                                  {"type": "ChaseCamera", "target": "/Buses/Bus0", "distance": 14, "height": 5,
                                   "smoothing": 4}], pos=[0, 7, -14], rot=[15, 0, 0]))
    objects.append(obj("rcam", [{"type": "Camera"}], pos=[10, 4, 44], rot=[10, -60, 0], active=False))
    objects.append(obj("lcam", [{"type": "Camera"}], pos=[-10, 4, 44], rot=[10, 60, 0], active=False))
    objects.append(obj("StopCams", children=[obj("camera_pick_drop", [{"type": "Camera"}], pos=[6, 3, 40],
                                                 rot=[10, -30, 0], active=False)]))
    env_levels = {
        "scene1": list(range(1, 11)), "scene2": list(range(11, 21)), "scene3": list(range(21, 31)),
        "Environmnt_mode4": list(range(30, 41))}
    palettes = {
        "scene1": [[0.8, 0.7, 0.55], [0.7, 0.45, 0.35], [0.85, 0.85, 0.8]],
        "scene2": [[0.45, 0.55, 0.7], [0.6, 0.65, 0.7], [0.35, 0.4, 0.5]],
        "scene3": [[0.75, 0.75, 0.4], [0.55, 0.7, 0.45], [0.8, 0.6, 0.3]],
        "Environmnt_mode4": [[0.9, 0.5, 0.5], [0.5, 0.8, 0.8], [0.95, 0.85, 0.6]]}
    envs = [buildings(k, env_levels[k], palettes[k], 10 + 6 * i) for i, k in enumerate(env_levels)]
    road1 = obj("scene1road", children=[
        box("Ring_%d" % n, [level_x(n), 0.01, -26], [LEVEL_SPACING, 0.04, 10], [0.25, 0.25, 0.27])
        for n in list(range(1, 13)) + list(range(31, 41))])
    cube = obj("cube", children=[box("Cube_%d" % n, [level_x(n) + 12, 1.5, 230], [3, 3, 3], [0.9, 0.2, 0.6])
                                 for n in list(range(1, 11)) + list(range(31, 41))])
    objects.append(obj("Environment", children=[envs[0], road1, envs[1], envs[2], envs[3], cube]))
    objects.append(obj("Levels", children=[level_root(n, parking) for n in range(1, LEVELS + 1)]))
    objects.append(obj("StartPoints", children=[obj("S%d" % n, pos=[level_x(n), START_Y, 0])
                                                for n in range(1, LEVELS + 1)]))
    objects.append(passengers(walkers))
    objects.append(obj("Buses", children=[bus(b, gp, stop) for b in range(BUSES)]))
    x2 = level_x(2)
    objects.append(obj("Signs", children=[
        box("gudluck", [x2 + 6, 3, 30], [4, 2, 0.2], [0.1, 0.8, 0.2]),
        box("par1", [x2 + 6, 3, 35], [1, 1, 0.2], [0.9, 0.9, 0.1], active=False),
        box("par2", [x2 + 6, 3, 38], [1, 1, 0.2], [0.9, 0.9, 0.1], active=False),
        box("par3", [x2 + 6, 3, 41], [1, 1, 0.2], [0.9, 0.9, 0.1], active=False),
        box("left", [x2 + 6, 3, 70], [2, 2, 0.2], [0.2, 0.4, 1.0], active=False)]))
    x32, x33 = level_x(32), level_x(33)
    # The third child holds one copy per bus number, in garage order.
    copies = obj("BusCopies", children=[box("BusCopy%d" % b, [0, 1.5, 0], [2.5, 3, 11], BUS_COLOURS[b], active=False)
                                        for b in range(BUSES)], pos=[x32, 0, 205])
    objects.append(obj("Missions", children=[
        obj("fire", children=[
            obj("Flames", [mesh("box", [1, 0.4, 0.1], emissive=True)],
                [box("Smoke", [0, 1.5, 0], [1.2, 0.6, 1.2], [0.4, 0.4, 0.4])], pos=[x33 + 8, 2, 125],
                scale=[3, 4, 3]),
            box("FireTruck", [x33 - 8, 1.5, 125], [2.5, 3, 8], [0.9, 0.1, 0.1])], active=False),
        obj("gym", children=[box("GymHall", [level_x(34) + 10, 4, 125], [10, 8, 14], [0.3, 0.6, 0.9])],
            active=False),
        box("fire_particles", [x33 + 8, 6, 125], [2, 2, 2], [1, 0.6, 0.1]),
        obj("Cut_scene_32", children=[
            obj("Camera32", [{"type": "Camera"}], pos=[x32 + 12, 5, 190], rot=[10, -50, 0]),
            box("Pump", [x32 + 5, 1.5, 205], [1, 3, 1], [0.8, 0.1, 0.1]),
            copies], active=False)]))
    # Cut scenes of the stop controller; children in the order it uses them.
    holder_anim = [{"type": "Animator", "motion": "bob", "amount": 0.3, "enabled": False}]
    objects.append(obj("CutScenes", children=[
        cut_scene("cut_scene_bus_stop", 3),
        obj("drop_35", active=False),
        cut_scene("hospital_cut_scene", 1),
        cut_scene("carane_cut_scene", 2, holder_anim, active=True),
        cut_scene("school_cut_scene", 3, holder_anim),
        obj("texi_holder", holder_anim, [cut_scene("texi_cut_scene", 4)]),
        cut_scene("airport_enter", 3),
        obj("airport_holder", None, [cut_scene("airport", 1)], active=False),
        cut_scene("police_cut_scene", 3)]))
    objects.append(obj("parkingblocks", children=[
        box("Block%d_%d" % (n, k), [level_x(n) + (-4 if k else 4), 0.5, FINISH_Z - 20], [1, 1, 14],
            [0.9, 0.9, 0.9]) for n in range(21, 31) for k in range(2)], active=False))
    objects.append(obj("Sounds", children=[
        obj(n, [{"type": "AudioSource", "clip": c, "play_on_awake": False}])
        for n, c in (("Welcome", "cheer"), ("Drop", "door"), ("Pick", "door"), ("Engine", "engine"))]))
    # On-screen driving controls: the vehicle reads them while the canvas is shown.
    objects.append(obj("rcc_convas_gp", [{"type": "Canvas", "sort_order": 5}], [
        pedal("SteerLeft", "<", [0.08, 0.85], "left"),
        pedal("SteerRight", ">", [0.2, 0.85], "right"),
        pedal("Brake", "BRAKE", [0.8, 0.85], "brake", color=(0.7, 0.2, 0.2)),
        pedal("Accelerator", "GO", [0.92, 0.85], "accelerator", color=(0.2, 0.6, 0.25))]))
    park = [(bound_button("Park_%d" % n, "PARK", [0.5, 0.7], [220, 80], "/Levels/Level_%d/ParkingBay" % n, "stay",
                          "Park", active=False) if parking else
             button("Park_%d" % n, "PARK", [0.5, 0.7], [220, 80], active=False)) for n in range(21, 31)]
    seat = obj("animation_seat", [rect([0.5, 0.4], [200, 200]), {"type": "Image", "color": [1, 1, 1, 0.8]},
                                  {"type": "Animator", "motion": "bob", "amount": 8}] +
               ([{"type": "anim_seat"}] if walkers else []), active=False)
    objects.append(obj("HUD", [{"type": "Canvas", "sort_order": 10}], [
        bound_button("PauseButton", "II", [0.95, 0.08], [90, 90], "/LevelController", "gameplay", "pause"),
        bound_button("dbtn", "DAY", [0.85, 0.08], [120, 70], "/LevelController", "gameplay", "daymode",
                     active=False),
        bound_button("nbtn", "NIGHT", [0.85, 0.08], [120, 70], "/LevelController", "gameplay", "nightmode"),
        button("seat_button", "SEAT", [0.08, 0.5], [120, 70], active=False),
        obj("PassengerCount", [rect([0.08, 0.08], [160, 60]), {"type": "Text", "text": "", "font_size": 36}]),
        seat,
        obj("parkbtn", [rect([0.5, 0.5], [1280, 720])], park),
        bound_button("refuel_btn", "REFUEL", [0.5, 0.75], [260, 90], "/LevelController", "gameplay",
                     "gp_buttons", argument="refuel", active=False,
                     extra=[{"type": "Animator", "motion": "bob", "amount": 6, "enabled": False}])]))
    intro = []
    for k in range(1, 11):
        intro.append(obj("d%d" % k, [{"type": "UiRect", "stretch": True}, {"type": "Image", "color": [0, 0, 0, 0.7]}], [
            obj("Text", [rect([0.5, 0.4], [900, 200]),
                         {"type": "Text", "text": "LEVEL %d: PARK THE BUS IN THE MARKED BAY" % (20 + k),
                          "font_size": 34}]),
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
        bound_button("Resume", "RESUME", [0.5, 0.45], [300, 80], "/LevelController", "gameplay", "resume"),
        bound_button("Restart", "RESTART", [0.5, 0.6], [300, 80], "/LevelController", "gameplay", "restart"),
        bound_button("Home", "HOME", [0.5, 0.75], [300, 80], "/LevelController", "gameplay", "home")],
        active=False)))
    # Covers the whole screen and takes every touch while the break lasts.
    objects.append(canvas("AdvertCanvas", 100, obj("Advertisement_Panel", [{"type": "UiRect", "stretch": True},
                                               {"type": "Image", "color": [0.05, 0.05, 0.05, 1],
                                                "raycast_target": True}], [
        obj("Text", [rect([0.5, 0.5], [800, 100]), {"type": "Text", "text": "ADVERTISEMENT", "font_size": 40}])],
        active=False)))
    return {"objects": objects}


def choice(value, component, folder):
    return registered(component, folder) if value == "auto" else value == "yes"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", default=os.path.join(ROOT, "assets", "scenes", "gameplay.json"))
    for flag in ("stop-controller", "walkers", "parking"):
        p.add_argument("--" + flag, choices=["yes", "no", "auto"], default="auto")
    a = p.parse_args()
    scene = build(choice(a.stop_controller, "bus_collision_new", "passengers"),
                  choice(a.walkers, "PassengerAI", "passengers"),
                  choice(a.parking, "stay", "results"))
    with open(a.out, "w", encoding="utf-8") as fh:
        json.dump(scene, fh, separators=(",", ":"))
        fh.write("\n")


if __name__ == "__main__":
    main()
