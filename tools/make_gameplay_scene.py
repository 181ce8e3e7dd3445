#!/usr/bin/env python3
"""Writes assets/scenes/gameplay.json, the driving scene with its forty levels, from the level
records in assets/levels/ (one JSON file a level; assets/levels/README.md says what each field
means), and the rewards of those records into the result screen's assets/scenes/failcomplete.json.
The work is done by the package tools/levelgen/ (its __init__ lists the modules).

    tools/make_gameplay_scene.py                 rewrite both scene files in assets/scenes/
    tools/make_gameplay_scene.py --out-dir DIR   write them into DIR instead
    tools/make_gameplay_scene.py --out-dir DIR --check
                                                 ... and exit 1 when they differ from the committed ones
    tools/make_gameplay_scene.py --format-levels lay the level records out the usual way
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from levelgen.cli import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
