"""The driving scene's canvases: on-screen pedals, the HUD (pause, view, day/night, seat, guide,
stop prompt, park and refuel buttons), intro and instructions panels, alerts, pause and advert."""
from .objects import obj
from .records import rec_of


def rect(anchor, size, offset=(0, 0)):
    return {"type": "UiRect", "anchor": list(anchor), "size": list(size), "offset": list(offset)}


def text(value, size, bold=False, **kw):
    t = {"type": "Text", "text": value, "font_size": size}
    if bold:
        t["bold"] = True
    t.update(kw)
    return t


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


def controller_button(name, label, anchor, size, handler, **kw):
    """A button calling a handler of the level controller."""
    return bound_button(name, label, anchor, size, "/LevelController", "gameplay", handler, **kw)


def pedal(name, label, anchor, role, color=(0.22, 0.32, 0.5), label_size=26):
    """A held on-screen driving control; it finds the bus whose control canvas holds it."""
    path = "/rcc_convas_gp/" + name
    o = bound_button(name, label, anchor, [130, 130], path, "OnScreenPedal", "press", color=color,
                     extra=[{"type": "OnScreenPedal", "role": role}])
    for c in o["components"]:
        if c["type"] == "Text":
            c["font_size"] = label_size
    return o


def canvas(name, order, panel):
    """A canvas root of its own draw order holding one panel."""
    return obj(name, [{"type": "Canvas", "sort_order": order}], [panel])


def on_screen_controls():
    """On-screen driving controls: the vehicle reads them while the canvas is shown."""
    return obj("rcc_convas_gp", [{"type": "Canvas", "sort_order": 5}], [
        # Big arrows on a lighter blue: a thumb finds them without looking down.
        pedal("SteerLeft", "<", [0.08, 0.85], "left", label_size=72),
        pedal("SteerRight", ">", [0.2, 0.85], "right", label_size=72),
        pedal("Brake", "BRAKE", [0.8, 0.85], "brake", color=(0.7, 0.2, 0.2)),
        pedal("Accelerator", "GO", [0.92, 0.85], "accelerator", color=(0.2, 0.6, 0.25))])


def guide():
    return obj("Guide", [{"type": "guide", "objective": "/HUD/Guide/Objective", "next_target": "/HUD/Guide/NextTarget",
                          "speedometer": "/HUD/Guide/Speedometer", "waiting": "/HUD/Guide/Waiting",
                          "controls": "/rcc_convas_gp", "horn": "/Sounds/Horn",
                          "passenger_count": "/HUD/PassengerCount", "passenger_caption": "/HUD/PassengerCount/Caption"}], [
        obj("Objective", [rect([0.5, 0.05], [520, 44]), text("", 28, True)], active=False),
        obj("NextTarget", [rect([0.5, 0.115], [480, 44]), text("", 28, color=[1, 0.85, 0.3, 1])], active=False),
        obj("Speedometer", [rect([0.5, 0.92], [220, 64]), {"type": "Image", "color": [0, 0, 0, 0.45],
                                                           "corner_radius": 12, "raycast_target": False},
                            text("", 36, True)], active=False),
        obj("Waiting", [rect([0.5, 0.42], [800, 70]), {"type": "Image", "color": [0.05, 0.1, 0.2, 0.75],
                                                       "corner_radius": 14, "raycast_target": False},
                        text("", 32, True)], active=False)])


def hud():
    park = [bound_button("Park_%d" % n, "PARK", [0.5, 0.7], [220, 80], "/Levels/Level_%d/ParkingBay" % n, "stay",
                         "Park", active=False) for n in range(21, 31)]
    # The seat animation: a badge over the speedometer while the passengers who just boarded sit
    # down (a bare panel here read as a blank white square over the bus).
    seat = obj("animation_seat", [rect([0.5, 0.8], [340, 60]), {"type": "Image", "color": [0.05, 0.1, 0.2, 0.8],
                                                               "corner_radius": 14, "raycast_target": False},
                                  {"type": "Animator", "motion": "bob", "amount": 8}] +
               [{"type": "anim_seat"}], [obj("Label", [rect([0.5, 0.5], [320, 50]),
                                                        text("PASSENGERS TAKING SEATS", 24, True)])], active=False)
    # The driving screen's messages in one column under the top edge (the most urgent first), so
    # none covers another or a button at any screen shape.
    stack = {"type": "hud_stack", "items": ["/AlertCanvas/alert_image", "/HUD/CollisionNotice", "/HUD/Guide/Waiting",
                                            "/HUD/StopPrompt", "/HUD/Guide/Objective", "/HUD/Guide/NextTarget"]}
    # REFUEL's press: the gauge fills over the 4 s the refuelling takes, the nozzle goes in, the pump sounds.
    refuel = {"type": "refuel_feedback", "button": "/HUD/refuel_btn", "gauge": "/HUD/FuelGauge",
              "fill": "/HUD/FuelGauge/Fill", "nozzle": "/Missions/Cut_scene_32/Pump/Nozzle", "sound": "/Sounds/Refuel"}
    gauge = obj("FuelGauge", [rect([0.5, 0.6], [440, 64]), {"type": "Image", "color": [0.05, 0.1, 0.2, 0.8],
                                                           "corner_radius": 12, "raycast_target": False}], [
        obj("Fill", [{"type": "UiRect", "anchor": [0, 0.5], "pivot": [0, 0.5], "offset": [90, 0], "size": [330, 36]},
                     {"type": "Image", "color": [0.2, 0.75, 0.3, 1], "corner_radius": 6, "raycast_target": False}]),
        obj("Label", [{"type": "UiRect", "anchor": [0, 0.5], "pivot": [0, 0.5], "offset": [14, 0], "size": [76, 40]},
                      text("FUEL", 24, True)])], active=False)
    return obj("HUD", [{"type": "Canvas", "sort_order": 10}, stack, refuel], [
        # Measured from the top-right corner, below the corner banner (54 reference px), so no
        # screen shape puts the banner over them.
        controller_button("PauseButton", "II", [1, 0], [90, 90], "pause", offset=(-57, 109)),
        bound_button("ViewButton", "VIEW", [1, 0], [90, 64], "/rcccam", "ChaseCamera", "next_view",
                     offset=(-57, 199)),
        controller_button("dbtn", "DAY", [1, 0], [120, 70], "daymode", offset=(-174, 99), active=False),
        controller_button("nbtn", "NIGHT", [1, 0], [120, 70], "nightmode", offset=(-174, 99)),
        bound_button("seat_button", "SEAT", [0.08, 0.5], [120, 70], "/rcccam", "ChaseCamera", "seat_view",
                     active=False),
        # Mode 4's count of passengers on board, with a caption saying so once it has a number.
        obj("PassengerCount", [rect([0.08, 0.08], [160, 60]), text("", 36)],
            [obj("Caption", [rect([0.5, 1.0], [200, 28], offset=(0, 8)), text("ON BOARD", 20)], active=False)]),
        guide(),
        obj("StopPrompt", [rect([0.5, 0.3], [760, 60]), {"type": "Image", "color": [0.1, 0.1, 0.1, 0.6],
                                                         "raycast_target": False},
                           text("", 30, True)], active=False),
        seat,
        # Shown for a moment when the bus hits something (the driving score on the bus shows it).
        obj("CollisionNotice", [rect([0.5, 0.2], [420, 64]), {"type": "Image", "color": [0.75, 0.1, 0.05, 0.8],
                                                               "corner_radius": 12, "raycast_target": False},
                                text("COLLISION", 34, True)], active=False),
        gauge,
        obj("parkbtn", [rect([0.5, 0.5], [1280, 720])], park),
        controller_button("refuel_btn", "REFUEL", [0.5, 0.75], [260, 90], "gp_buttons", argument="refuel",
                          active=False, extra=[{"type": "Animator", "motion": "bob", "amount": 6, "enabled": False}]),
        # What the street says: a red light run.
        obj("TrafficNotice", [rect([0.5, 0.22], [420, 64]), {"type": "Image", "color": [0.6, 0.05, 0.05, 0.8],
                                                             "corner_radius": 12, "raycast_target": False},
                              text("", 34, True)], active=False)])


def dimmed(name, kids, active=True, alpha=0.7):
    """A panel covering the screen with a dark veil."""
    return obj(name, [{"type": "UiRect", "stretch": True}, {"type": "Image", "color": [0, 0, 0, alpha]}], kids,
               active=active)


def intro_panels():
    """Mode 3's intro panels, one a level (d1..d10 for levels 21..30)."""
    return obj("Intro", [{"type": "Canvas", "sort_order": 20}], [
        dimmed("d%d" % k, [obj("Text", [rect([0.5, 0.4], [900, 200]), text(rec_of(20 + k).get("intro", ""), 34)]),
                           controller_button("OK", "OK", [0.5, 0.7], [200, 80], "ok")])
        for k in range(1, 11)])


def instructions_panel():
    return canvas("InstructionsCanvas", 20, dimmed("insructions_panel", [
        obj("Text", [rect([0.5, 0.4], [1000, 200]), text("", 34)]),
        controller_button("Close", "CLOSE", [0.5, 0.7], [200, 80], "instruc_off")], active=False))


def alert_panel():
    # As wide as the message column allows (it stays clear of the corner buttons).
    return canvas("AlertCanvas", 30, obj("alert_image", [rect([0.5, 0.2], [800, 90]),
                                                         {"type": "Image", "color": [0.7, 0.1, 0.1, 0.85],
                                                          "raycast_target": False}], [
        obj("Text", [rect([0.5, 0.5], [780, 80]), text("", 26, True)])], active=False))


def pause_panel():
    return canvas("PauseCanvas", 40, dimmed("pausepanel", [
        obj("Title", [rect([0.5, 0.25], [600, 90]), text("PAUSED", 48)]),
        # The driving keys in effect, so a player who rebound them sees them here.
        obj("KeysHelp", [rect([0.5, 0.34], [1200, 40]), text("", 22), {"type": "drive_keys_help"}]),
        controller_button("Resume", "RESUME", [0.5, 0.45], [300, 80], "resume"),
        controller_button("Restart", "RESTART", [0.5, 0.6], [300, 80], "restart"),
        controller_button("Home", "HOME", [0.5, 0.75], [300, 80], "home"),
        # Leaves the level for the settings screen; its way back starts the level again.
        bound_button("Settings", "SETTINGS", [0.5, 0.9], [300, 80], "/PauseCanvas/pausepanel/Settings",
                     "open_settings", "open", extra=[{"type": "open_settings"}])], active=False, alpha=0.75))


def advert_panel():
    # Covers the whole screen and takes every touch while the break lasts.
    return canvas("AdvertCanvas", 100, obj("Advertisement_Panel", [{"type": "UiRect", "stretch": True},
                                                                   {"type": "Image", "color": [0.05, 0.05, 0.05, 1],
                                                                    "raycast_target": True}], [
        obj("Text", [rect([0.5, 0.5], [800, 100]), text("ADVERTISEMENT", 40)])], active=False))


def canvases():
    return [on_screen_controls(), hud(), intro_panels(), instructions_panel(), alert_panel(), pause_panel(),
            advert_panel()]
