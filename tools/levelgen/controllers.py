"""The level controller's component (`gameplay`: every level, environment group, panel and
passenger it names) and the stop controller's (`bus_collision_new`) that each bus carries."""
from .passengers import drop_path, tuorist_path
from .records import rec_of
from .world import BUSES, LEVELS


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
