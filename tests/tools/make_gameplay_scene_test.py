"""Checks of the driving-scene generator that need no game: broken level records are refused with
every problem listed, and the tool never asks version control about the tree."""
import importlib.util
import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
spec = importlib.util.spec_from_file_location("gen", os.path.join(ROOT, "tools", "make_gameplay_scene.py"))
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)


class LevelRecords(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for f in os.listdir(gen.LEVELS_DIR):
            if f.endswith(".json"):
                shutil.copy(os.path.join(gen.LEVELS_DIR, f), self.dir)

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
        recs = gen.load_levels(self.dir)
        self.assertEqual(sorted(recs), list(range(1, 41)))

    def test_every_problem_is_listed_at_once(self):
        os.remove(os.path.join(self.dir, "level_07.json"))
        self.edit(12, lambda r: r["events"].update({"drop": "near the end"}))
        self.edit(33, lambda r: r["volumes"][1].update({"at": "nowhere"}))
        self.edit(21, lambda r: r.update({"finish": "fly"}))
        self.edit(5, lambda r: r.pop("reward"))
        self.edit(16, lambda r: r.update({"stops": [{"stop": 2, "pick": "stop7", "drop": "drop"}]}))
        self.edit(17, lambda r: r["stops"][0].update({"pick": "later"}))
        with self.assertRaises(gen.LevelError) as e:
            gen.load_levels(self.dir)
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
                self.assertEqual(text, gen.record_text(json.loads(text)), f + ": run --format-levels")

    def test_a_broken_file_is_named(self):
        with open(os.path.join(self.dir, "level_09.json"), "w") as fh:
            fh.write("{ not json")
        with self.assertRaises(gen.LevelError) as e:
            gen.load_levels(self.dir)
        self.assertIn("level_09.json", str(e.exception))

    def test_a_bad_road_piece_is_refused(self):
        self.edit(3, lambda r: r["road"].append(["up", 5]))
        gen.RECORDS.clear()
        gen.RECORDS.update(gen.load_levels(self.dir))
        with self.assertRaises(gen.LevelError) as e:
            gen.build_layout(3)
        self.assertIn("level_03.json: road piece", str(e.exception))


class NoVersionControl(unittest.TestCase):
    def test_the_generator_runs_no_programs(self):
        with open(os.path.join(ROOT, "tools", "make_gameplay_scene.py")) as fh:
            text = fh.read()
        for word in ("subprocess", "os.system", "popen", "git "):
            self.assertNotIn(word, text)

    def test_the_output_is_one_object_a_line(self):
        gen.RECORDS.clear()
        gen.RECORDS.update(gen.load_levels())
        text = gen.scene_text(gen.build())
        lines = text.splitlines()
        self.assertGreater(len(lines), 5000)
        self.assertEqual(json.loads(text), json.loads(gen.compact(gen.build())))
        # No line holds two objects that each have children: a change stays a few lines long.
        self.assertFalse([l for l in lines if l.count('"children"') > 1])


if __name__ == "__main__":
    unittest.main()
