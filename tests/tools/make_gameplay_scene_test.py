"""Checks of the driving-scene generator that need no game: broken level records are refused with
every problem listed, the tool never asks version control about the tree, and the scene keeps the
geometry it promises (events on their road, scenery off the road and out of the records' `clear`
circles, walls around the road)."""
import glob
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from levelgen import layout, level, records, scene, scenery, world, writing  # noqa: E402
from levelgen.records import LevelError, RECORDS, load_levels  # noqa: E402


def use_records(folder=world.LEVELS_DIR):
    RECORDS.clear()
    RECORDS.update(load_levels(folder))


class LevelRecords(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for f in os.listdir(world.LEVELS_DIR):
            if f.endswith(".json"):
                shutil.copy(os.path.join(world.LEVELS_DIR, f), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def edit(self, n, change):
        path = os.path.join(self.dir, "level_%02d.json" % n)
        with open(path) as fh:
            rec = json.load(fh)
        change(rec)
        with open(path, "w") as fh:
            json.dump(rec, fh)

    def test_the_shipped_records_load(self):
        recs = load_levels(self.dir)
        self.assertEqual(sorted(recs), list(range(1, 41)))

    def test_every_problem_is_listed_at_once(self):
        os.remove(os.path.join(self.dir, "level_07.json"))
        self.edit(12, lambda r: r["events"].update({"drop": "near the end"}))
        self.edit(33, lambda r: r["volumes"][1].update({"at": "nowhere"}))
        self.edit(21, lambda r: r.update({"finish": "fly"}))
        self.edit(5, lambda r: r.pop("reward"))
        self.edit(16, lambda r: r.update({"stops": [{"stop": 2, "pick": "stop7", "drop": "drop"}]}))
        self.edit(17, lambda r: r["stops"][0].update({"pick": "later"}))
        with self.assertRaises(LevelError) as e:
            load_levels(self.dir)
        text = str(e.exception)
        for expected in ("no record for level 7", "level_12.json: event \"drop\"", "level_33.json: \"at\": no event \"nowhere\"",
                         "level_21.json: \"finish\" must be", "level_05.json: missing \"reward\"",
                         "stop 2 is also given in", "level_17.json: stops: \"pick\": no event \"later\""):
            self.assertIn(expected, text)

    def test_the_records_keep_their_readable_layout(self):
        for f in sorted(os.listdir(self.dir)):
            if f.endswith(".json"):
                with open(os.path.join(self.dir, f)) as fh:
                    text = fh.read()
                self.assertEqual(text, writing.record_text(json.loads(text)), f + ": run --format-levels")

    def test_a_broken_file_is_named(self):
        with open(os.path.join(self.dir, "level_09.json"), "w") as fh:
            fh.write("{ not json")
        with self.assertRaises(LevelError) as e:
            load_levels(self.dir)
        self.assertIn("level_09.json", str(e.exception))

    def test_a_bad_road_piece_is_refused(self):
        self.edit(3, lambda r: r["road"].append(["up", 5]))
        try:
            with self.assertRaises(LevelError) as e:
                use_records(self.dir)
                level.build_layout(3)
        finally:
            use_records()
        self.assertIn("level_03.json: road piece", str(e.exception))

    # (level, change to its record, what the refusal says): each field's type and range is
    # checked, and what the game would refuse or what would keep the tool busy for minutes.
    BAD_RECORDS = [
        (3, lambda r: r.update(reward="abc"), 'level_03.json: reward: "abc": must be a whole number from 0 to'),
        (3, lambda r: r.update(reward=12.5), "level_03.json: reward: 12.5: must be a whole number"),
        (3, lambda r: r.update(reward=10 ** 12), "level_03.json: reward: 1000000000000: must be"),
        (3, lambda r: r.update(reward=float("nan")), "level_03.json: reward: NaN: must be"),
        (3, lambda r: r.update(reward=-1000000), "level_03.json: reward: -1000000: must be"),
        (3, lambda r: r.update(reward=True), "level_03.json: reward: true: must be"),
        (4, lambda r: r["events"].update(pick=float("nan")), 'level_04.json: event "pick": NaN is not metres'),
        (4, lambda r: r["events"].update(pick="end+1e9"), 'level_04.json: event "pick": "end+1e9" is not metres'),
        (2, lambda r: r.update(walkers=100000), "level_02.json: walkers: 100000: must be a whole number from 0 to 8"),
        (1, lambda r: r.update(road=[["straight", "200"]]), 'level_01.json: road[0][1]: "200": must be a number'),
        (1, lambda r: r.update(road=[["straight", float("inf")]]), "level_01.json: road[0][1]: Infinity: must be"),
        (1, lambda r: r.update(road=[["straight", 1e7]]), "level_01.json: road[0][1]: 10000000.0: must be"),
        (1, lambda r: r.update(road=[["straight", 1500], ["straight", 1500]]), "level_01.json: road: 3000 m long"),
        (1, lambda r: r.update(road=[]), "level_01.json: road: []: must be a list of 1 to"),
        (1, lambda r: r.update(road=[["left", 17, float("nan")]]), "level_01.json: road[0][2]: NaN: must be"),
        (1, lambda r: r.update(events=[50, 150, 200]), "level_01.json: events: [50, 150, 200]: must be an object"),
        (1, lambda r: r["events"].update(finish=250), "level_01.json: events.finish: 250: at 250.0 m, off the road"),
        (1, lambda r: r["events"].update(pick=-5), "level_01.json: events.pick: -5: at -5.0 m, off the road"),
        (1, lambda r: r["events"].update(drop="120%"), 'level_01.json: events.drop: "120%": at 240.0 m, off the road'),
        (1, lambda r: r.update(road=[["straight", 60], ["left", 17, 90], ["straight", 40], ["right", 17, 90],
                                     ["straight", 100]]), "level_01.json: road: runs 74.0 m to the side"),
        (1, lambda r: r.update(road=[["straight", 60], ["left", 17, 180], ["straight", 200]]),
         "level_01.json: road: runs 140.0 m back behind its start line"),
        (1, lambda r: r.update(rewrad=100), "level_01.json: rewrad: unknown field"),
        (1, lambda r: r.update(kiosk="yes"), 'level_01.json: kiosk: "yes": must be true or false'),
        (1, lambda r: r.update(instruction=12), "level_01.json: instruction: 12: must be text"),
        (1, lambda r: r.update(mode=7), "level_01.json: mode: 7: must be a whole number from 1 to 4"),
        (21, lambda r: r.update(kerb_cars=1000), "level_21.json: kerb_cars: 1000: must be"),
        (33, lambda r: r["volumes"][0].update(size=[9, "4", 3]), 'level_33.json: volumes[0].size[1]: "4": must be'),
        (33, lambda r: r["volumes"][0].update(clear=[[0, 0, -3]]), "level_33.json: volumes[0].clear[0][2]: -3: must be"),
        (33, lambda r: r["volumes"][0].update(color=[1, 2, 0]), "level_33.json: volumes[0].color[1]: 2: must be"),
        (33, lambda r: r["volumes"][0].update(name="a/b"), 'level_33.json: volumes[0].name: "a/b": must be a name'),
        (33, lambda r: r.update(volumes={"x": 1}), 'level_33.json: volumes: {"x": 1}: must be a list'),
        (33, lambda r: r["volumes"][0].pop("size"), 'level_33.json: volumes[0]: missing "size"'),
        (32, lambda r: r["sights"][0].update(kind="castle"), 'level_32.json: sights[0].kind: "castle": no such sight'),
        (32, lambda r: r["sights"][0].update(right=1e6), "level_32.json: sights[0].right: 1000000.0: must be"),
        (16, lambda r: r["stops"][0].update(stop=1), "level_16.json: stops[0].stop: 1: must be a whole number from 2"),
        (33, lambda r: r.update(passenger_slots=[1]), "level_33.json: passenger_slots: [1]: 1 slots for 2 walkers"),
        (35, lambda r: r.update(passenger_slots=[0, 1]), "passenger_slots: slot 0 is also taken by level"),
        (1, lambda r: r.update(signs={"par9": [0, 0, 0]}), "level_01.json: signs.par9: no such sign"),
    ]

    def test_bad_records_are_refused_with_file_field_and_value(self):
        originals = {}
        for n, change, expected in self.BAD_RECORDS:
            path = os.path.join(self.dir, "level_%02d.json" % n)
            with open(path) as fh:
                originals.setdefault(n, fh.read())
            with self.subTest(expected=expected):
                self.edit(n, change)
                try:
                    with self.assertRaises(LevelError) as e:
                        load_levels(self.dir)
                    self.assertIn(expected, str(e.exception))
                finally:
                    with open(path, "w") as fh:
                        fh.write(originals[n])

    def test_a_refusal_writes_nothing_and_prints_no_traceback(self):
        self.edit(3, lambda r: r.update(reward="abc"))
        self.edit(4, lambda r: r["events"].update(pick=float("nan")))
        out = os.path.join(self.dir, "out")
        run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_gameplay_scene.py"),
                              "--levels", self.dir, "--out-dir", out], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertNotIn("Traceback", run.stderr)
        self.assertIn("level_03.json: reward", run.stderr)
        self.assertIn("level_04.json: event \"pick\"", run.stderr)
        self.assertFalse(os.path.exists(out))

    def test_the_known_names_agree_with_what_the_scene_builds(self):
        self.assertEqual(set(records.SIGHT_KINDS), set(scenery.SIGHTS))
        self.assertEqual(records.SIGN_NAMES, tuple(scene.SIGN_LOOK))


class NoVersionControl(unittest.TestCase):
    def test_the_generator_runs_no_programs(self):
        files = [os.path.join(ROOT, "tools", "make_gameplay_scene.py")] + \
            sorted(glob.glob(os.path.join(ROOT, "tools", "levelgen", "*.py")))
        self.assertGreater(len(files), 5)
        for path in files:
            with open(path) as fh:
                text = fh.read()
            for word in ("subprocess", "os.system", "popen", "git "):
                self.assertNotIn(word, text, path)

    def test_the_output_is_one_object_a_line(self):
        use_records()
        text = writing.scene_text(scene.build())
        lines = text.splitlines()
        self.assertGreater(len(lines), 5000)
        self.assertEqual(json.loads(text), json.loads(writing.compact(scene.build())))
        # No line holds two objects that each have children: a change stays a few lines long.
        self.assertFalse([l for l in lines if l.count('"children"') > 1])


# ---------------------------------------------------------------------------
# Geometry: what lies where, from the scene objects as written.


def footprints(o, px=0.0, pz=0.0, yaw=0.0, sx=1.0, sz=1.0, path="", out=None):
    """(path, mesh, four ground corners) of every drawn object under `o`, children included: each
    mesh spans -0.5..0.5 of its object's scale. Rotations about y only (the scenery has no other)."""
    out = [] if out is None else out
    p, r, s = o.get("position", [0, 0, 0]), o.get("rotation", [0, 0, 0]), o.get("scale", [1, 1, 1])
    h = math.radians(yaw)
    lx, lz = p[0] * sx, p[2] * sz
    wx, wz = px + lx * math.cos(h) + lz * math.sin(h), pz - lx * math.sin(h) + lz * math.cos(h)
    wyaw, wsx, wsz = yaw + r[1], sx * s[0], sz * s[2]
    comps = o.get("components", [])
    meshes = [c for c in comps if c["type"] == "MeshRenderer"]
    # A lamp's pool of light lies on the road on purpose: it is light, drawn only at night.
    if meshes and not any(c["type"] == "NightOnly" for c in comps):
        hh = math.radians(wyaw)
        corners = [(wx + ax * math.cos(hh) + az * math.sin(hh), wz - ax * math.sin(hh) + az * math.cos(hh))
                   for ax, az in ((-0.5 * wsx, -0.5 * wsz), (0.5 * wsx, -0.5 * wsz), (0.5 * wsx, 0.5 * wsz),
                                  (-0.5 * wsx, 0.5 * wsz))]
        out.append((path + "/" + o["name"], meshes[0].get("mesh", "box"), corners))
    for k in o.get("children", []):
        footprints(k, wx, wz, wyaw, wsx, wsz, path + "/" + o["name"], out)
    return out


def outline(corners, steps=8):
    """Points along the edges of a footprint."""
    pts = []
    for i in range(4):
        (x0, z0), (x1, z1) = corners[i], corners[(i + 1) % 4]
        pts += [(x0 + (x1 - x0) * t / steps, z0 + (z1 - z0) * t / steps) for t in range(steps)]
    return pts


def inside(corners, x, z):
    """Whether (x, z) lies within a convex footprint."""
    signs = []
    for i in range(4):
        (x0, z0), (x1, z1) = corners[i], corners[(i + 1) % 4]
        signs.append((x1 - x0) * (z - z0) - (z1 - z0) * (x - x0) >= 0)
    return all(signs) or not any(signs)


def clear_of_circle(corners, x, z, r):
    return not inside(corners, x, z) and min(math.hypot(px - x, pz - z) for px, pz in outline(corners)) >= r - 1e-6


def triggers(o, path=""):
    """(path, object) of every trigger volume under `o`."""
    out = []
    here = path + "/" + o["name"]
    if any(c["type"] == "BoxCollider" and c.get("isTrigger") for c in o.get("components", [])):
        out.append((here, o))
    for k in o.get("children", []):
        out += triggers(k, here)
    return out


class Geometry(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        use_records()
        cls.scene = scene.Scene()
        built = scene.build()
        environment = [o for o in built["objects"] if o["name"] == "Environment"][0]
        # Level n's decor, drawn in its own frame (the Around group stands at the level's x).
        cls.decor = {int(a["name"][len("Around"):]): a for g in environment["children"]
                     for a in g.get("children", []) if a["name"].startswith("Around")}

    def level_scenery(self, n):
        """Footprints of the level's decor and of its sights, in the level's own frame."""
        around = dict(self.decor[n], position=[0, 0, 0])
        root = self.scene.roots[n - 1]
        sights = [k for k in root["children"] if k["name"] in (
            "PoliceStation", "FuelStation", "BurningHouse", "Gym", "CoachPark", "Hospital", "School", "TaxiRank",
            "Airport")]
        return footprints(around), [f for s in sights for f in footprints(s)]

    def test_events_and_volumes_lie_on_their_road(self):
        for n, level in self.scene.levels.items():
            for key, s in level.events.items():
                if key != "bay":
                    self.assertTrue(0 <= s <= level.road.length + 1e-6, "level %d: event %s at %.1f m of %.1f"
                                    % (n, key, s, level.road.length))
            for path, o in triggers(self.scene.roots[n - 1]):
                if "/Boundary/" in path or path.endswith("/ParkingBay"):
                    continue
                x, _, z = o["position"]
                # Volumes stand across the centre line; the floating arrows over the lane.
                self.assertLessEqual(level.route.distance(x, z), world.LANE + 0.02, "level %d: %s" % (n, path))

    def test_scenery_keeps_off_the_road(self):
        for n, level in self.scene.levels.items():
            decor, sights = self.level_scenery(n)
            self.assertTrue(decor, "level %d has no scenery" % n)
            for path, kind, corners in decor:
                gap = min(level.road.distance(x, z) for x, z in outline(corners))
                self.assertGreaterEqual(gap, world.ROAD_HALF, "level %d: %s (%s) on the road" % (n, path, kind))
                self.assertFalse(any(inside(corners, p.x, p.z) for p in level.road.samples),
                                 "level %d: %s over the road" % (n, path))

    def test_the_sights_buildings_keep_off_the_road(self):
        # A fuel station's canopy spans the road, a school's crossing lies on it and taxis wait at
        # the kerb: only their buildings must stand clear of it.
        for n, level in self.scene.levels.items():
            _, sights = self.level_scenery(n)
            for path, kind, corners in sights:
                if kind in ("building", "building_low"):
                    gap = min(level.road.distance(x, z) for x, z in outline(corners))
                    self.assertGreaterEqual(gap, world.ROAD_HALF, "level %d: %s on the road" % (n, path))

    def test_scenery_keeps_out_of_the_clear_circles(self):
        kept = 0
        for n, level in self.scene.levels.items():
            decor, _ = self.level_scenery(n)
            for v in level.rec.get("volumes", []):
                for along, right, radius in v.get("clear", []):
                    x, z, _ = layout.place(level.road, level.events[v["at"]], along, right)
                    kept += 1
                    for path, kind, corners in decor:
                        self.assertTrue(clear_of_circle(corners, x, z, radius),
                                        "level %d: %s inside the clear circle of %s" % (n, path, v["name"]))
        self.assertGreater(kept, 0)

    def test_walls_enclose_the_road(self):
        for n, level in self.scene.levels.items():
            b = level.bounds
            self.assertTrue(-world.STRIP_HALF <= b.left < b.right <= world.STRIP_HALF, "level %d: %r" % (n, b))
            edges = [layout.offset(p.x, p.z, p.heading, 0, side * world.ROAD_HALF)
                     for p in level.road.samples for side in (-1, 1)]
            route = self.scene.roots[n - 1]["children"]
            route = [o for o in route if o["name"] == "Route"][0]["children"]
            points = edges + [(o["position"][0], o["position"][2]) for o in route]
            if level.lot:
                points += [(level.lot.x0, level.lot.z0), (level.lot.x1, level.lot.z1)]
            for x, z in points:
                self.assertTrue(b.left < x < b.right and b.back < z < b.front,
                                "level %d: (%.1f, %.1f) outside the walls %r" % (n, x, z, b))


if __name__ == "__main__":
    unittest.main()
