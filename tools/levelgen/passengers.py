"""Passengers: the articulated figures, the walkers that board at stop 1 and alight at its
destination, the waiting figures of the stop table (stops 2 to 10), and the lists the level and
stop controllers name them in."""
from typing import NamedTuple

from .layout import frame, place
from .objects import mesh, obj
from .world import LevelError
from .records import rec_of, stop_levels
from .road import volume
from .cab import ENTRY_X, FIRST_ROW_BEHIND, SEAT_PITCH, SEAT_X
from .scenery import Circle, shelter, solid
from .world import BUSES, LANE, LEVELS

# Waiting passengers' boarding names (the stop answers compare object names).
BOARDING_NAMES = ["Civilian_Female02", "Civilian_Female021", "Civilian_Female01", "Civilian_Male01",
                  "Model_F_Grandmother", "Civilian_Mother", "Model_M_Salesman_01", "Civilian_Mother1",
                  "NewsReader", "Prisoner_02"]
BUS_WATCH = "/rcccam/BusWatch"  # rides with the driving camera at the point it looks at: the bus
PASSENGER_SLOTS = 26  # the alighting table's highest index is 25


class Look(NamedTuple):
    """Build and clothes of a figure: width and height factors, top, legs, skin and hair colours."""
    width: float
    height: float
    top: list
    legs: list
    skin: list
    hair: list


SKIN = [[0.85, 0.68, 0.55], [0.62, 0.45, 0.33], [0.93, 0.78, 0.66], [0.45, 0.32, 0.24]]
TROUSERS = [[0.2, 0.22, 0.3], [0.3, 0.25, 0.2], [0.15, 0.15, 0.17], [0.35, 0.38, 0.45], [0.45, 0.4, 0.3]]
PEOPLE = [[0.8, 0.2, 0.25], [0.2, 0.45, 0.8], [0.9, 0.7, 0.2], [0.3, 0.65, 0.35], [0.6, 0.3, 0.65],
          [0.95, 0.5, 0.2]]
# The named boarding figures, so each is recognisable.
LOOKS = {"Model_F_Grandmother": Look(1.08, 0.9, [0.55, 0.3, 0.5], [0.4, 0.35, 0.45], SKIN[2], [0.85, 0.85, 0.88]),
         "Civilian_Mother": Look(0.95, 0.97, [0.9, 0.45, 0.55], [0.25, 0.3, 0.55], SKIN[0], [0.35, 0.2, 0.1]),
         "Civilian_Mother1": Look(0.95, 0.96, [0.3, 0.7, 0.65], [0.2, 0.22, 0.3], SKIN[1], [0.1, 0.08, 0.06]),
         "Model_M_Salesman_01": Look(1.05, 1.04, [0.22, 0.24, 0.3], [0.22, 0.24, 0.3], SKIN[0], [0.2, 0.15, 0.1]),
         "NewsReader": Look(1.0, 1.02, [0.15, 0.3, 0.6], [0.15, 0.15, 0.17], SKIN[3], [0.08, 0.06, 0.05]),
         "Prisoner_02": Look(1.12, 1.05, [0.95, 0.5, 0.12], [0.95, 0.5, 0.12], SKIN[1], [0.1, 0.08, 0.06]),
         "Civilian_Male01": Look(1.02, 1.03, [0.3, 0.55, 0.3], [0.35, 0.38, 0.45], SKIN[2], [0.45, 0.3, 0.15])}
PLAIN_HEAD = Look(1, 1, None, None, [0.85, 0.68, 0.55], [0.2, 0.15, 0.1])
# Riders step up through the door to the bus's "Seat" point inside it and walk down the aisle to
# seats of their own (the saloon's measures are the city bus's; see cab.py).
SEATED = {"type": "SeatedPose", "aisle_speed": 1.2, "aisle_x": ENTRY_X, "first": [round(SEAT_X - ENTRY_X, 2), 0,
          round(FIRST_ROW_BEHIND, 2)], "aisle": round(2 * SEAT_X, 2), "row": SEAT_PITCH, "rows": 8, "row_each": True,
          "door_side": 1.25}
CAPSULE = {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}


def look_of(i, name=None):
    """Build and colours of passenger `i` (or of the named boarding figure)."""
    if name in LOOKS:
        return LOOKS[name]
    return Look(0.92 + 0.04 * (i % 4), 0.94 + 0.03 * (i % 3), PEOPLE[i % len(PEOPLE)], TROUSERS[i % len(TROUSERS)],
                SKIN[i % len(SKIN)], [0.15 + 0.1 * (i % 3), 0.1 + 0.05 * (i % 2), 0.05])


def figure(look):
    """An articulated person: torso, arms and legs hanging from their joints; the walk animator
    swings the limbs by these names and sways the whole figure from the feet."""
    w, h = look.width, look.height
    hip, shoulder = 0.9 * h, 1.52 * h

    def limb(name, x, y, length, thick, c):
        return obj(name, [mesh("limb", c, shadow=True)], pos=[x, y, 0], scale=[thick, length, thick])

    return obj("Figure", children=[
        obj("Torso", [mesh("torso", look.top, shadow=True)], pos=[0, hip - 0.04, 0],
            scale=[0.5 * w, 0.7 * h, 0.5 * w]),
        limb("LegL", -0.1 * w, hip, hip, 0.85 * w, look.legs), limb("LegR", 0.1 * w, hip, hip, 0.85 * w, look.legs),
        limb("ArmL", -0.22 * w - 0.05, shoulder, 0.62 * h, 0.6 * w, look.top),
        limb("ArmR", 0.22 * w + 0.05, shoulder, 0.62 * h, 0.6 * w, look.top)])


def head(look=None):
    """A passenger's head with a face, turned towards the driven bus while the body waits or walks."""
    look = look or PLAIN_HEAD
    return obj("Head", [mesh("sphere", look.skin), {"type": "lookat", "target": BUS_WATCH}],
               [obj("Face", [mesh("box", [0.2, 0.15, 0.12])], pos=[0, 0.08, 0.42], scale=[0.75, 0.22, 0.3]),
                obj("Hair", [mesh("sphere", look.hair)], pos=[0, 0.12, -0.06], scale=[1.04, 0.85, 1.0])],
               pos=[0, round(1.63 * look.height + 0.22, 2), 0], scale=[0.32, 0.32, 0.32])


def walker_ai(out):
    """Walks to the driven bus's door, then to its seat (both ride with the bus); alights towards `out`."""
    door = ["/Buses/Bus%d/Door" % b for b in range(BUSES)]
    seat = ["/Buses/Bus%d/Seat" % b for b in range(BUSES)]
    return {"type": "PassengerAI", "waypoints": [door[0], seat[0]],
            **{"waypoints_%d" % b: [door[b], seat[b]] for b in range(1, 7)},
            "waypoints_Back": [door[0], out],
            **{"waypoints_%dBack" % b: [door[b], out] for b in range(1, 5)},
            "waypoints5Back": [door[5], out], "waypoints6Back": [door[6], out],
            "Speed": 1.5, "WPradius": 0.3}


def walker(name, pos, heading, color, out):
    comps = [dict(CAPSULE), {"type": "Animator", "motion": "walk", "parameter": "walk"}, walker_ai(out),
             dict(SEATED)]
    look = Look(1.0, 1.0, color, TROUSERS[int(color[0] * 10) % len(TROUSERS)], SKIN[int(color[2] * 10) % len(SKIN)],
                [0.2, 0.12, 0.06])
    return obj(name, comps, [figure(look), head(look)],
               pos=[pos[0], 0, pos[1]], rot=[0, round(heading - 90, 2), 0])


def stop_group(n, lay, s_pick, s_drop, count, root):
    """Waiting passengers beside the pick-up volume at s_pick and their paths; they alight at s_drop.

    The bus halts with its front at the volume's near face, its centre 7 m short of the volume's
    centre, so its door (4 m ahead of the centre, on the right) is 3 m short of the volume."""
    kids, walkers = [], []
    px, pz, ph = place(lay, s_pick)
    dx, dz, dh = place(lay, s_drop)
    for j in range(count):
        wx, wz, _ = place(lay, s_pick, -3.0 - 1.3 * j, 6.2)
        out = place(lay, s_drop, -3.0 - 1.3 * j, 6.5)
        base = "%s/Stop/" % root
        kids.append(obj("Out%d" % j, pos=[out[0], 0, out[1]]))
        kids.append(walker("Walker%d" % j, (wx, wz), ph, PEOPLE[(n + j) % len(PEOPLE)], base + "Out%d" % j))
        walkers.append(base + "Walker%d" % j)
    sx, sz, _ = place(lay, s_pick, -4.0, 8.3)
    kids.append(shelter("PickShelter", sx, sz, ph, n))
    tx, tz, _ = place(lay, s_drop, -4.0, 8.3)
    kids.append(shelter("DropShelter", tx, tz, dh, n))
    return obj("Stop", children=kids), walkers


def waiting_figure(i, name, x, z, walker_out=None, slide=None, heading=-90.0):
    """A waiting passenger. `slide` (direction, metres) makes its animator carry it to the bus
    when the pick-up sets "walk" (stops 2 to 10 have no walker); else "walk" sways it."""
    anim = {"type": "Animator", "motion": "walk", "parameter": "walk"}
    if slide:
        anim = {"type": "Animator", "motion": "slide", "parameter": "walk", "axis": [round(slide[0][0], 4), 0,
                round(slide[0][1], 4)], "amount": slide[1], "speed": 0.35}
    comps = [dict(CAPSULE), anim, {"type": "AudioSource", "clip": "chime", "enabled": False}]
    if walker_out:
        comps += [walker_ai(walker_out), dict(SEATED)]
    look = look_of(i, name)
    return obj(name, comps, [figure(look), head(look)], pos=[x, 0, z], rot=[0, round(heading, 2), 0])


def drop_figure(i, x, z, h):
    """The stop's passenger as it stands at its drop-off, shown by the drop-off answer."""
    look = look_of(i + 3)
    return obj("Tourist%dAtDestination" % i, children=[figure(look), head(look)], pos=[x, 0, z],
               rot=[0, round(h, 2), 0], active=False)


def level1_figures():
    """Level 1's two walkers at stop 1 (tuorist1 and tuorist11), in level 1's own root (which
    stands at x = 0, so these are scene positions too)."""
    return [waiting_figure(1, BOARDING_NAMES[0], 7.0, 45.5, "/Passengers/Paths/P1_Out"),
            waiting_figure(11, "Civilian_Male02", 7.0, 47.5, "/Passengers/Paths/P11_Out")]


def passengers():
    """The scene-wide passenger group: the waiting figures of the stop table (stops 2 to 10 stand
    idle unless a level's record gives them a stop), the figures shown at their drop-offs, the stop
    sign they face and level 1's alighting paths. Level 1's own two walkers live in its level root
    (level1_figures), so that in every other level they are hidden and never walk."""
    kids = []
    for i in range(2, 11):
        if i not in stop_levels():
            kids.append(waiting_figure(i, BOARDING_NAMES[i - 1], -10.0, 50.0 + 10 * i))
    for i in range(1, 11):
        if i not in stop_levels():
            kids.append(drop_figure(i, 7, 146.5 + 3 * (i - 1), 0))
    kids.append(obj("StopSign", [mesh("cylinder", [0.9, 0.9, 0.2])] + solid(), pos=[5.2, 1.5, 49], scale=[0.2, 3, 0.2],
                    tag="see1"))
    kids.append(shelter("Shelter", 8.3, 47, 0, 1))
    paths = []
    for i in (1, 11):
        off = 2.0 if i == 11 else 0.0
        paths += [obj("P%d_Out" % i, pos=[7, 0, 144 + off])]
    kids.append(obj("Paths", children=paths))
    return obj("Passengers", children=kids)


def tuorist_path(i):
    names = [c for c in BOARDING_NAMES] + ["Civilian_Male02"]
    if i in (1, 11):
        return "/Levels/Level_1/" + names[i - 1]
    if i in stop_levels():
        return "/Levels/Level_%d/Stop%d/%s" % (stop_levels()[i], i, names[i - 1])
    return "/Passengers/" + names[i - 1]


def drop_path(i):
    if i in stop_levels():
        return "/Levels/Level_%d/Stop%d/Tourist%dAtDestination" % (stop_levels()[i], i, i)
    return "/Passengers/Tourist%dAtDestination" % i


def stop_table_group(n, lay, ev, st, keepout):
    """Stop st["stop"] of the stop table in level n: its pick-up volume, the waiting passenger whose
    animator carries it the 2.9 m to the halted bus's door, the pole it turns to (this level's
    "see1", so c1), and its drop-off volume. The drop-off stands on stop 1's destination, so the
    stop controller's alighting (which ends the level) also frees the bus the drop-off holds."""
    k = st["stop"]
    s_pick, s_drop = ev[st["pick"]], ev[st["drop"]]
    kids = []
    # The bus halts with its front at the volume's near face, its door 3 m short of the volume.
    wx, wz, wh = place(lay, s_pick, -3.0, 6.2)
    _, right = frame(wh)
    kids.append(waiting_figure(k, BOARDING_NAMES[k - 1], wx, wz, slide=((-right[0], -right[1]), 2.9),
                               heading=wh - 90))
    px, pz, _ = place(lay, s_pick, -5.0, 5.0)
    kids.append(obj("StopPole", [mesh("cylinder", [0.9, 0.9, 0.2])] + solid(), [
        obj("Plate", [mesh("box", [0.1, 0.45, 0.85], emissive=True)] + solid(), pos=[0, 0.45, 0], scale=[3, 0.2, 0.3])],
        pos=[px, 1.5, pz], scale=[0.12, 3, 0.12], tag="see1"))
    sx, sz, _ = place(lay, s_pick, -4.0, 8.3)
    kids.append(shelter("Shelter", sx, sz, wh, n))
    kids.append(bus_bay("BusBay", lay, s_pick))
    kids.append(volume("PickPoint%d" % k, "pickpoint%d" % k, lay, s_pick, [9, 4, 3]))
    kids.append(volume("Destination%d" % k, "destination%d" % k, lay, s_drop, [9, 4, 3],
                       extra=[{"type": "AudioSource", "clip": "chime", "enabled": False}]))
    dx, dz, dh = place(lay, s_drop, -1.0, 6.5)
    kids.append(drop_figure(k, dx, dz, dh))
    keepout.append(stop_clearance(lay, s_pick))
    return obj("Stop%d" % k, children=kids)


def bus_bay(name, lay, s):
    """The yellow bay marked in the lane where the bus halts for a stop volume at s."""
    bx, bz, bh = place(lay, s, -7.5, LANE + 0.4)
    return obj(name, [mesh("box", [0.85, 0.7, 0.15])], pos=[bx, 0.05, bz], rot=[0, round(bh, 1), 0],
               scale=[3.4, 0.02, 13])


def stop_clearance(lay, s):
    """The circle by a stop at s kept free of scenery: where its passengers wait and its shelter stands."""
    x, z, _ = place(lay, s, -3, 8)
    return Circle(x, z, 9.0)


def passenger_slots(walkers_of):
    """The stop controller's `passengers` list: each mode-4 level's walkers at the indices its
    record's "passenger_slots" names (the alighting table turns those indices in that level). A
    slot no record claims repeats the entry before it; its walker is told to board twice, which
    changes nothing, and no alighting row names it. `walkers_of` maps a level to its walkers."""
    slots = [None] * PASSENGER_SLOTS
    for n in range(1, LEVELS + 1):
        want = rec_of(n).get("passenger_slots")
        if want is None:
            continue
        names = walkers_of[n]
        if len(want) != len(names):
            raise LevelError("level_%02d.json: %d passenger_slots for %d walkers" % (n, len(want), len(names)))
        for i, w in zip(want, names):
            if not 0 <= i < PASSENGER_SLOTS or slots[i] is not None:
                raise LevelError("level_%02d.json: passenger slot %d is out of range or taken" % (n, i))
            slots[i] = w
    if slots[0] is None:
        raise LevelError("no level claims passenger slot 0")
    for i in range(1, PASSENGER_SLOTS):
        slots[i] = slots[i] or slots[i - 1]
    return slots


def riders(walkers_of):
    """The stop controller's `lvl1_10passengers`: every walker that alights at each destination,
    level 1's two figures first (the `passengers` list holds mode 4's walkers by index)."""
    return [tuorist_path(1), tuorist_path(11)] + [w for n in range(1, LEVELS + 1) for w in walkers_of[n]
                                                  if "passenger_slots" not in rec_of(n)]
