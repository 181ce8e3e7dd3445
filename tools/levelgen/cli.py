"""The command line of tools/make_gameplay_scene.py."""
import argparse
import glob
import json
import os
import sys

from .records import RECORDS, load_levels
from .world import LevelError
from .scene import build
from .world import LEVELS_DIR, SCENES_DIR
from .writing import record_text, result_scene, scene_text

USAGE = """Writes assets/scenes/gameplay.json, the driving scene with its forty levels, from the level
records in assets/levels/, and the rewards of those records into assets/scenes/failcomplete.json.

    tools/make_gameplay_scene.py                 rewrite both scene files in assets/scenes/
    tools/make_gameplay_scene.py --out-dir DIR   write them into DIR instead
    tools/make_gameplay_scene.py --out-dir DIR --check
                                                 ... and exit 1 when they differ from the committed ones
    tools/make_gameplay_scene.py --format-levels lay the level records out the usual way
"""


def parse(argv):
    p = argparse.ArgumentParser(prog="make_gameplay_scene.py", description=USAGE.splitlines()[0],
                                epilog=USAGE, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--levels", default=LEVELS_DIR, help="folder of the level records")
    p.add_argument("--out-dir", default=SCENES_DIR, help="where to write gameplay.json and failcomplete.json")
    p.add_argument("--check", action="store_true",
                   help="exit 1 when the files written differ from the committed ones in assets/scenes/")
    p.add_argument("--format-levels", action="store_true",
                   help="rewrite the level records in the folder's layout (short values on one line) and stop")
    return p.parse_args(argv)


def format_levels(folder):
    for path in sorted(glob.glob(os.path.join(folder, "level_*.json"))):
        with open(path, encoding="utf-8") as fh:
            text = record_text(json.load(fh))
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)
    return 0


def generate(levels_dir):
    """{file name: text} of both scenes, from the records in `levels_dir`."""
    RECORDS.clear()
    RECORDS.update(load_levels(levels_dir))
    with open(os.path.join(SCENES_DIR, "failcomplete.json"), encoding="utf-8") as fh:
        result = result_scene(fh.read())
    return {"gameplay.json": scene_text(build()), "failcomplete.json": result}


def stale_files(written):
    stale = []
    for name, text in written.items():
        with open(os.path.join(SCENES_DIR, name), encoding="utf-8") as fh:
            if fh.read() != text:
                stale.append(name)
    return stale


def write_all(out_dir, written):
    """Both files or neither: each is written beside its place and renamed over it once all are."""
    os.makedirs(out_dir, exist_ok=True)
    temps = []
    try:
        for name, text in written.items():
            temp = os.path.join(out_dir, ".%s.%d.tmp" % (name, os.getpid()))
            temps.append((temp, os.path.join(out_dir, name)))
            with open(temp, "w", encoding="utf-8") as fh:
                fh.write(text)
        for temp, final in temps:
            os.replace(temp, final)
    finally:
        for temp, _ in temps:
            if os.path.exists(temp):
                os.remove(temp)


def main(argv=None):
    a = parse(argv)
    try:
        if a.format_levels:
            return format_levels(a.levels)
        written = generate(a.levels)
        write_all(a.out_dir, written)
    except LevelError as e:
        sys.stderr.write("make_gameplay_scene: refused, nothing written:\n%s\n" % e)
        return 1
    except (OSError, ValueError) as e:
        sys.stderr.write("make_gameplay_scene: %s\n" % e)
        return 1
    except Exception as e:  # a record the checks let through: say so in one line, never a traceback
        sys.stderr.write("make_gameplay_scene: could not build the scene (%s: %s); nothing written\n"
                         % (type(e).__name__, e))
        return 1
    if a.check:
        stale = stale_files(written)
        if stale:
            sys.stderr.write("make_gameplay_scene: assets/scenes/%s: not what assets/levels/ and the "
                             "generator give; run tools/make_gameplay_scene.py and commit the result\n"
                             % " and ".join(stale))
            return 1
    return 0
