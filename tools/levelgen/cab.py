"""The inside of each bus: the driver's cab (dashboard with a speedometer and indicator lamps, the
steering wheel, the fare box, the driver's seat and the mirrors on their arms), the saloon the
passengers sit in (floor, door steps, seats, walls under and over the windows, ceiling) and the
point the driver's-seat view looks from. Built from the bus's record, so it fits every model."""
import math

from .objects import box, mesh, obj

DASH = [0.16, 0.16, 0.18]
TRIM = [0.55, 0.56, 0.58]
FLOOR = [0.28, 0.3, 0.33]
SEAT = [0.2, 0.32, 0.62]
CEILING = [0.85, 0.85, 0.82]
DIAL = [0.92, 0.92, 0.88]
NEEDLE = [1.0, 0.25, 0.1]
ARROW_OFF = [0.05, 0.18, 0.06]
FARE_BOX = [0.75, 0.62, 0.15]
MIRROR = [0.55, 0.62, 0.7]

# Per model: the saloon floor's height and the side windows' band (bottom, top), metres. The band
# is the one the body's model cuts its windows in, so the walls inside stop where the glass starts.
INSIDE = {"bus_city": (0.55, 1.45, 2.6), "bus_lowfloor": (0.36, 1.05, 2.65), "bus_articulated": (0.55, 1.45, 2.6),
          "bus_doubledecker": (0.55, 1.35, 2.25), "bus_coach": (1.1, 1.9, 3.1), "bus_minibus": (0.6, 1.4, 2.3),
          "bus_school": (0.9, 1.6, 2.45)}
DRIVER_X = -0.55      # m: the driver sits on the left, the door is on the right
EYE_OVER_FLOOR = 1.25  # m
EYE_BEHIND_CAB = 1.15  # m behind the front of the passenger body
SPEEDO_KMH = 120      # the speedometer's full scale
SPEEDO_SWEEP = 240    # degrees the needle turns from 0 to full scale
SEAT_PITCH = 0.85     # m from one row of passenger seats to the next
# Where riders go: the bus's "Seat" point stands in the doorway on the floor, ENTRY_X right of the
# middle and ENTRY_Z ahead of the door's hinge; the seats stand SEAT_X either side of the middle,
# the first row FIRST_ROW_BEHIND metres behind the "Seat" point, the next SEAT_PITCH further back.
ENTRY_X = 0.4
ENTRY_Z = 0.25
SEAT_X = 0.8
FIRST_ROW_BEHIND = -1.55


def inside_of(model):
    return INSIDE.get(model.mesh, INSIDE["bus_city"])


def seat_rows(model):
    """The rows of passenger seats behind the door: their z, front to back."""
    first = model.door_z + ENTRY_Z + FIRST_ROW_BEHIND
    last = -model.length / 2 + 0.9
    rows = []
    z = first
    while z >= last and len(rows) < 10:
        rows.append(round(z, 2))
        z -= SEAT_PITCH
    return rows


def driver_eye(model):
    """Where the driver's eyes are, from the bus's origin."""
    floor, _, _ = inside_of(model)
    cab = model.length / 2 - model.bonnet
    return [DRIVER_X, round(floor + EYE_OVER_FLOOR, 2), round(cab - EYE_BEHIND_CAB, 2)]


def dashboard(model, root):
    """The dashboard across the front under the windscreen, the driver's binnacle with the
    speedometer (its needle turns with the speed) and the indicator arrows, the steering wheel
    (turning with the steering) on its column, and the fare box by the door."""
    floor, _, _ = inside_of(model)
    W = model.half_width
    cab = model.length / 2 - model.bonnet
    screen = model.screen
    path = root + "/Cab"
    ex, ey, ez = driver_eye(model)
    dash_top = round(ey - 0.42, 2)
    dash_back = ez + 0.7
    parts = [box("Dash", [0, round((floor + dash_top) / 2, 2), round((dash_back + cab - 0.05) / 2, 2)],
                 [round(2 * W - 0.2, 2), round(dash_top - floor, 2), round(cab - 0.05 - dash_back, 2)], DASH),
             box("DashTop", [0, dash_top, round((dash_back + cab - 0.05) / 2, 2)],
                 [round(2 * W - 0.2, 2), 0.02, round(cab - 0.05 - dash_back, 2)], TRIM)]
    # The binnacle: a hood in front of the driver over the dials, which face him, tilted back.
    bx, by, bz = DRIVER_X, round(ey - 0.32, 2), round(ez + 0.85, 2)
    dials = [obj("Face", [mesh("cylinder", DIAL, emissive=True)], pos=[-0.12, 0, 0], rot=[90, 0, 0],
                 scale=[0.17, 0.02, 0.17]),
             obj("Needle", children=[obj("Hand", [mesh("box", NEEDLE, emissive=True)], pos=[0, 0.035, 0],
                                         scale=[0.01, 0.07, 0.01])], pos=[-0.12, 0, -0.02]),
             obj("Gauge", [mesh("cylinder", DIAL, emissive=True)], pos=[0.12, 0, 0], rot=[90, 0, 0],
                 scale=[0.12, 0.02, 0.12]),
             obj("ArrowLeft", [mesh("box", ARROW_OFF, emissive=True)], pos=[-0.26, 0.05, -0.02],
                 scale=[0.04, 0.03, 0.01]),
             obj("ArrowRight", [mesh("box", ARROW_OFF, emissive=True)], pos=[0.26, 0.05, -0.02],
                 scale=[0.04, 0.03, 0.01])]
    parts.append(obj("Binnacle", [mesh("box", DASH)], scale=[0.66, 0.24, 0.22], pos=[bx, round(by - 0.02, 2),
                                                                                     round(bz + 0.12, 2)], rot=[20, 0, 0]))
    parts.append(obj("Hood", [mesh("box", DASH)], scale=[0.7, 0.03, 0.2], pos=[bx, round(by + 0.13, 2), round(bz + 0.02, 2)],
                     rot=[20, 0, 0]))
    parts.append(obj("Dials", children=dials, pos=[bx, by, bz], rot=[20, 0, 0]))
    # The wheel lies almost flat before the driver on its column; its hub turns about the column.
    wy, wz = round(ey - 0.5, 2), round(ez + 0.55, 2)
    parts.append(obj("Column", [mesh("cylinder", DASH)], pos=[DRIVER_X, round(wy - 0.1, 2), round(wz + 0.2, 2)],
                     rot=[-35, 0, 0], scale=[0.07, 0.42, 0.07]))
    rim = obj("Rim", [mesh("wheel", [0.12, 0.12, 0.13])], scale=[0.46, 0.05, 0.46])
    spokes = [obj("Spoke", [mesh("box", [0.3, 0.3, 0.32])], scale=[0.4, 0.025, 0.03]),
              obj("Stem", [mesh("box", [0.3, 0.3, 0.32])], pos=[0, 0, 0.1], scale=[0.03, 0.025, 0.2])]
    parts.append(obj("SteeringWheel", children=[obj("Turn", children=[rim] + spokes)],
                     pos=[DRIVER_X, wy, wz], rot=[-35, 0, 0]))
    # The driver's seat and the fare box beside him, on the door's side of the cab.
    parts.append(box("DriverSeat", [DRIVER_X, round(floor + 0.25, 2), round(cab - 1.45, 2)], [0.5, 0.5, 0.5], DASH))
    parts.append(box("DriverBack", [DRIVER_X, round(floor + 0.75, 2), round(cab - 1.72, 2)], [0.5, 0.7, 0.1], DASH))
    parts.append(obj("FareBox", [mesh("box", FARE_BOX)], [box("Slot", [0, 0.52, 0.2], [0.6, 0.04, 0.3], DASH)],
                     pos=[-0.12, round(floor + 0.55, 2), round(cab - 0.95, 2)], scale=[0.28, 1.1, 0.28]))
    component = {"type": "cab_dashboard", "needle": path + "/Dials/Needle", "wheel": path + "/SteeringWheel/Turn",
                 "arrow_left": path + "/Dials/ArrowLeft", "arrow_right": path + "/Dials/ArrowRight",
                 "full_scale_kmh": SPEEDO_KMH, "sweep": SPEEDO_SWEEP}
    return parts, component


def mirrors(model):
    """Mirrors on arms reaching ahead of the windscreen's top corners, as city buses carry them,
    where the driver sees them."""
    cab = model.length / 2 - model.bonnet
    W = model.half_width
    y = round(driver_eye(model)[1] + 0.2, 2)
    ex, ey, ez = driver_eye(model)
    # The one over the windscreen looks back down the aisle at the riders; the renderer draws two
    # mirrors at most, so the right-hand one (at the screen's edge, under the buttons) stays plain.
    inner = obj("MirrorInside", children=[
        box("Frame", [0, 0, 0], [0.34, 0.11, 0.04], DASH),
        obj("Glass", [mesh("plane", MIRROR), {"type": "Mirror", "fov": 34, "reach": 3}], pos=[0, 0, -0.03],
            rot=[-90, 0, 0], scale=[0.31, 1, 0.08])],
        pos=[-0.05, round(ey + 0.1, 2), round(ez + 1.0, 2)], rot=[-6, 9, 0])
    out = [inner, box("MirrorInsideStem", [-0.05, round(ey + 0.3, 2), round(ez + 1.02, 2)], [0.03, 0.36, 0.03], DASH)]
    # Outside, each turned a little towards the driver and tipped down, so it shows the road along its side.
    for name, x, yaw, glass in (("MirrorLeft", -W - 0.05, -8, True), ("MirrorRight", W + 0.05, 15, False)):
        arm_x = -W + 0.1 if x < 0 else W - 0.1
        # The glass faces the driver (its plane's +y towards -z); the renderer shows the road behind in it.
        out.append(obj(name, children=[
            box("Frame", [0, 0, 0], [0.22, 0.36, 0.06], DASH),
            obj("Glass", [mesh("plane", MIRROR)] + ([{"type": "Mirror", "fov": 30, "reach": 5}] if glass else []),
                pos=[0, 0, -0.04],
                rot=[-90, 0, 0], scale=[0.19, 1, 0.32])],
            pos=[round(x, 2), y, round(cab + 0.55, 2)], rot=[-10, yaw, 0]))
        out.append(box(name + "Arm", [round((x + arm_x) / 2, 2), round(y + 0.2, 2), round(cab + 0.28, 2)],
                       [round(abs(x - arm_x) + 0.03, 2), 0.03, 0.6], DASH))
    return out


def saloon(model):
    """The floor, the door's steps, the walls under and over the windows, the ceiling and two seats
    a row each side of the aisle, so what is inside shows through the windows and the door."""
    floor, band_lo, band_hi = inside_of(model)
    W = model.half_width
    back = -model.length / 2 + 0.15
    cab = model.length / 2 - model.bonnet
    length = cab - 0.1 - back
    mid = (cab - 0.1 + back) / 2
    top = model.height - 0.12
    parts = [box("Floor", [0, round(floor - 0.04, 2), round(mid, 2)], [round(2 * W - 0.1, 2), 0.08, round(length, 2)],
                 FLOOR),
             # Two steps up from the kerb inside the front door.
             box("Step", [round(W - 0.3, 2), round(floor / 2 - 0.04, 2), round(model.door_z + 0.45, 2)],
                 [0.5, round(floor / 2, 2), 0.9], TRIM),
             box("Ceiling", [0, round(top, 2), round(mid, 2)], [round(2 * W - 0.1, 2), 0.06, round(length, 2)], CEILING),
             box("RearWall", [0, round((floor + top) / 2, 2), round(back, 2)], [round(2 * W - 0.1, 2), round(top - floor, 2),
                                                                            0.06], TRIM)]
    for side, name in ((-1, "Left"), (1, "Right")):
        x = round(side * (W - 0.06), 2)
        parts.append(box("Wall%s" % name, [x, round((floor + band_lo) / 2, 2), round(mid, 2)],
                         [0.05, round(band_lo - floor, 2), round(length, 2)], TRIM))
        parts.append(box("Header%s" % name, [x, round((band_hi + top) / 2, 2), round(mid, 2)],
                         [0.05, round(top - band_hi, 2), round(length, 2)], CEILING))
    # The windscreen's pillars, leaning with its rake.
    rake = math.degrees(math.atan2(model.nose, max(0.3, model.height - 0.12 - model.screen)))
    sy = (model.screen + model.height - 0.12) / 2
    sz = cab - model.nose / 2
    for side, name in ((-1, "Left"), (1, "Right")):
        parts.append(box("Pillar%s" % name, [round(side * (W - 0.06), 2), round(sy, 2), round(sz, 2)],
                         [0.07, round((model.height - 0.12 - model.screen) / math.cos(math.radians(rake)), 2), 0.12], DASH,
                         rot=[round(-rake, 1), 0, 0]))
    seats = []
    for k, z in enumerate(seat_rows(model)):
        for side in (-1, 1):
            x = round(side * SEAT_X, 2)
            seats.append(box("Seat%d%s" % (k, "L" if side < 0 else "R"), [x, round(floor + 0.23, 2), z],
                             [0.8, 0.45, 0.42], SEAT))
            seats.append(box("Back%d%s" % (k, "L" if side < 0 else "R"), [x, round(floor + 0.65, 2), round(z - 0.2, 2)],
                             [0.8, 0.55, 0.06], SEAT))
    return parts + seats


def rider_points(model):
    """The points boarding passengers walk to: "Door" on the kerb outside the front door (level with
    its hinge), then "Seat" on the floor inside it, so the walk between them passes through the
    opening (both ride with the bus)."""
    floor, _, _ = inside_of(model)
    return [obj("Door", pos=[1.9, 0, model.door_z]),
            obj("Seat", pos=[ENTRY_X, floor, round(model.door_z + ENTRY_Z, 2)])]


def inside(model, root):
    """The bus's "Cab" group and its "DriverEye" point; returns (objects, dashboard component)."""
    dash, component = dashboard(model, root)
    cab = obj("Cab", [component], dash + mirrors(model) + saloon(model))
    return [cab, obj("DriverEye", pos=driver_eye(model))]
