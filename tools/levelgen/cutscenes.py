"""Cut scenes: the mission scenes (fire, gym, refuelling) and the stop controller's cut scenes,
each camera and actor standing where a level record's "placements" puts it."""
import math

from .buses import BUS_COLOURS, bus_models
from .layout import place
from .objects import box, look_rot, mesh, obj
from .passengers import PEOPLE, SKIN, TROUSERS, Look, figure, head, look_of
from .records import placement
from .scenery import shelter
from .sights import sight
from .vehicles import beacons, vehicle
from .world import BUSES, level_x

HOLDER_ANIM = [{"type": "Animator", "motion": "bob", "amount": 0.05, "enabled": False}]


class Stage:
    """Finds the world place of a placed cut-scene object from the levels' roads and events."""

    def __init__(self, levels):
        self.levels = levels

    def world(self, n, key, along=0.0, right=0.0, y=0.0):
        level = self.levels[n]
        x, z, h = place(level.road, level.events[key], along, right)
        return [level_x(n) + x, y, z], h

    def spot(self, name, y=None):
        """World position and heading of a cut-scene object from the record that places it."""
        n, pl = placement(name)
        p, h = self.world(n, pl["at"], pl.get("along", 0.0), pl.get("right", 0.0),
                          pl.get("up", 0.0) if y is None else y)
        return p, h + pl.get("turn", 0.0)

    def cam(self, name, active=True):
        """A camera at its placement, looking at the placement's `look` point 1.5 m up."""
        n, pl = placement(name)
        p, _ = self.spot(name)
        look = pl.get("look", (0.0, 0.0))
        t, _ = self.world(n, pl["at"], look[0], look[1], 1.5)
        return obj(name, [{"type": "Camera", "fov": 55}], pos=p, rot=look_rot(p, t), active=active)

    def vehicle(self, name, kind, color, active=True, kids=None, rolling=0.0):
        """A modelled vehicle on the ground at its placement, turned as placed (not solid: the
        cut scenes' actors stop nothing)."""
        p, h = self.spot(name, 0.0)
        return vehicle(name, kind, p, h, color, solid=False, rolling=rolling, kids=kids, active=active)

    def shelter(self, name):
        """A bus shelter at its placement, solid as the street's are, open to the road."""
        p, h = self.spot(name, 0.0)
        return shelter(name, p[0], p[2], h)

    def model(self, name, kind, color, scale=1.0):
        """A sight's model on the ground at its placement, turned as placed (not solid)."""
        p, h = self.spot(name, 0.0)
        o = sight(name, kind, p, h, color, solid=False)
        if scale != 1.0:
            o["scale"] = [scale] * 3
        return o

    def person(self, name, look, active=True):
        """A figure standing at its placement, turned as placed, its head on the driven bus."""
        p, h = self.spot(name, 0.0)
        return obj(name, children=[figure(look), head(look)], pos=p, rot=[0, round(h, 2), 0], active=active)

    def actor(self, name, size, color, active=True, kids=None):
        """A box standing on the ground at its placement, turned as placed."""
        p, h = self.spot(name, size[1] / 2)
        return obj(name, [mesh("box", color)], kids, pos=p, rot=[0, round(h, 2), 0], scale=size,
                   active=active)


CHASE_METRES, CHASE_SECONDS = 36.0, 8.0
# The crossing guard's and the marshal's high-visibility jacket; children a head shorter.
HI_VIS = Look(1.05, 1.0, [1.0, 0.55, 0.08], TROUSERS[0], SKIN[1], [0.15, 0.1, 0.06])


def child_look(k):
    return Look(0.72, 0.68, PEOPLE[k % len(PEOPLE)], TROUSERS[k % len(TROUSERS)], SKIN[k % len(SKIN)],
                [0.2 + 0.1 * (k % 3), 0.12, 0.05])


def driving(o, metres=CHASE_METRES, seconds=CHASE_SECONDS):
    """The actor drives `metres` straight ahead over the cut scene's `seconds`."""
    h = math.radians(o["rotation"][1])
    o["components"].append({"type": "Animator", "motion": "slide", "axis": [round(math.sin(h), 4), 0,
                                                                          round(math.cos(h), 4)],
                            "amount": metres, "speed": round(1 / seconds, 4)})
    return o


# ---------------------------------------------------------------------------
# Missions (the level controller shows them)


def fire_scene(st):
    """Fire (33): flames, a fire truck and a camera beside the volume."""
    fp, _ = st.spot("Flames")
    tp, th = st.spot("FireTruck")
    return obj("fire", children=[
        obj("Flames", [mesh("sphere", [1, 0.4, 0.1], emissive=True),
                       {"type": "Animator", "motion": "bob", "amount": 0.5, "speed": 1.3}],
            [obj("Smoke", [mesh("sphere", [0.3, 0.3, 0.32])], pos=[0, 0.75, 0], scale=[1.1, 0.6, 1.1])],
            pos=fp, scale=[3, 4, 3]),
        vehicle("FireTruck", "fire_engine", [tp[0], 0, tp[2]], th, [0.82, 0.08, 0.06], solid=False,
                kids=beacons("fire_engine", [0.2, 0.4, 1.0], [0.2, 0.4, 1.0], rate=2.0)),
        st.cam("FireCamera"),
        # Flames licking up out of the house and a column of smoke drifting off it (after the
        # parts the level controller reaches by their index).
        obj("FlameParticles", [{"type": "Particles", "velocity": [0, 2.6, 0], "spread": 0.7, "rise": 0.8,
                                "radius": 2.2, "lifetime": 0.9, "start_size": 1.3, "end_size": 0.3,
                                "start_alpha": 0.9, "end_alpha": 0.1, "seed": 33}],
            [obj("Flame%d" % k, [mesh("sphere", [1.0, 0.45 + 0.04 * (k % 5), 0.08, 0], emissive=True)])
             for k in range(14)], pos=[fp[0], fp[1] + 1.0, fp[2]]),
        obj("SmokeParticles", [{"type": "Particles", "velocity": [0.4, 1.5, 0.2], "spread": 0.35, "rise": 0.1,
                                "radius": 1.5, "lifetime": 4.5, "start_size": 1.2, "end_size": 4.5,
                                "start_alpha": 0.65, "end_alpha": 0, "seed": 34}],
            [obj("Smoke%d" % k, [mesh("sphere", [0.2, 0.2, 0.22, 0])]) for k in range(10)],
            pos=[fp[0], fp[1] + 3.5, fp[2]])], active=False)


def gym_scene(st):
    """Gym (34): the hall and its camera."""
    return obj("gym", children=[st.model("GymHall", "gym", [0.3, 0.6, 0.9]), st.cam("GymCamera")], active=False)


def bus_copies(st):
    """Refuelling (32): a copy of each bus stands where the real one halts, beside the pump; each
    copy stands on four wheels (the body box's scale divided out of theirs)."""
    cp, ch = st.spot("BusCopies")
    def copy_wheels(b):
        return [obj("Wheel%d" % (k + 1), [mesh("cylinder", [0.08, 0.08, 0.09])],
                    pos=[x / 2.5, -1.4 / 2.7, z / 11], rot=[0, 0, 90], scale=[1 / 2.7, 0.36 / 2.5, 1 / 11])
                for k, (x, z) in enumerate(bus_models()[b].wheels)]
    return obj("BusCopies", children=[
        obj("BusCopy%d" % b, [mesh("box", BUS_COLOURS[b])],
            [box("Glass", [0, 0.22, 0], [1.02, 0.3, 0.86], [0.15, 0.2, 0.3])] + copy_wheels(b), pos=[0, 1.9, 0],
            scale=[2.5, 2.7, 11], active=False) for b in range(BUSES)], pos=cp, rot=[0, round(ch, 2), 0])


def refuel_scene(st):
    pump, _ = st.spot("Pump")
    return obj("Cut_scene_32", children=[
        st.cam("Camera32"),
        # The pump's counter pulses and the attendant swings the nozzle; when REFUEL is pressed it
        # goes over into the bus (the HUD's refuel_feedback turns it).
        obj("Pump", [mesh("box", [0.8, 0.1, 0.1])], [
            obj("Screen", [mesh("box", [0.2, 0.9, 0.4], emissive=True),
                           {"type": "Animator", "motion": "bob", "amount": 0.02, "speed": 2}],
                pos=[0, 0.25, -0.51], scale=[0.7, 0.2, 0.02]),
            obj("Nozzle", [{"type": "Animator", "motion": "swing", "axis": [0, 1, 0], "amount": 70,
                            "speed": 0.5}], [
                box("Hose", [0, 0, -0.9], [0.08, 0.04, 1.8], [0.1, 0.1, 0.1]),
                box("Grip", [0, 0, -1.85], [0.14, 0.1, 0.3], [0.9, 0.75, 0.1])],
                pos=[0, 0.1, -0.5])], pos=pump, scale=[1, 2.4, 1]),
        bus_copies(st)], active=False)


def missions(levels):
    st = Stage(levels)
    pp, _ = st.spot("fire_particles")
    return obj("Missions", children=[
        fire_scene(st), gym_scene(st),
        obj("fire_particles", [mesh("box", [1, 0.6, 0.1], emissive=True),
                               {"type": "Animator", "motion": "spin", "speed": 140}], pos=pp, scale=[2, 2, 2]),
        refuel_scene(st)])


# ---------------------------------------------------------------------------
# The stop controller's cut scenes, each beside its marker; children in the order it uses them.


def crane_scene(st):
    # The crane itself stands in its site, one of level 37's sights; the scene shows its load.
    return obj("carane_cut_scene", HOLDER_ANIM, [
        obj("Crane"),
        obj("Load", children=[
            st.actor("Beam", [9, 1.2, 1.2], [0.5, 0.5, 0.55]),
            st.cam("CraneCamera")], active=False)])


def airport_scenes(st):
    gate = obj("airport_enter", children=[
        st.cam("GateCamera"),
        st.actor("Barrier", [9, 0.25, 0.25], [0.9, 0.2, 0.2]),
        st.person("Marshal", HI_VIS)], active=False)
    # At the apron the camera looks past the bus to the terminal and the airliner parked beside it
    # (the airport's own, one of level 40's sights).
    apron = obj("airport_holder", None, [obj("airport", children=[st.cam("ApronCamera")], active=False)],
                active=False)
    return [gate, apron]


def stop_cut_scenes(levels):
    st = Stage(levels)
    chase = CHASE_METRES / CHASE_SECONDS
    return obj("CutScenes", children=[
        obj("cut_scene_bus_stop", children=[
            st.cam("StopCamera"),
            st.shelter("Shelter"),
            st.person("Rider", look_of(0))], active=False),
        obj("drop_35", active=False),
        obj("hospital_cut_scene", children=[
            st.vehicle("Ambulance", "ambulance", [0.95, 0.95, 0.93],
                       kids=beacons("ambulance", [0.2, 0.4, 1.0], [0.2, 0.4, 1.0])),
            st.cam("HospitalCamera")], active=False),
        crane_scene(st),
        obj("school_cut_scene", HOLDER_ANIM, [
            st.cam("SchoolCamera"),
            st.person("Guard", HI_VIS),
            obj("Children", children=[st.person("Child%d" % k, child_look(k)) for k in range(4)],
                active=False)], active=False),
        obj("texi_holder", HOLDER_ANIM, [obj("texi_cut_scene", children=[
            st.cam("TaxiCamera"),
            st.actor("Kerb", [0.4, 0.3, 12], [0.8, 0.8, 0.8]),
            st.actor("Stand", [0.2, 2.5, 0.2], [0.95, 0.8, 0.1]),
            st.vehicle("FastTaxi", "taxi", [0.95, 0.8, 0.1], active=False)],
            active=False)])] + airport_scenes(st) + [
        obj("police_cut_scene", children=[
            st.cam("PoliceCamera"),
            driving(st.vehicle("PoliceCar", "police_car", [0.95, 0.95, 0.98], rolling=chase,
                               kids=beacons("police_car", [0.15, 0.35, 1.0], [1.0, 0.12, 0.08], rate=3.0))),
            driving(st.vehicle("ChasedTaxi", "taxi", [0.95, 0.8, 0.1], rolling=chase))], active=False)])
