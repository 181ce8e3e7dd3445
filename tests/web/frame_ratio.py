#!/usr/bin/env python3
"""Times the headless frame of the WebAssembly engine (under node) against the native build:
both play one level with the autopilot, each run twice in turns, the faster of each kept.

    frame_ratio.py NATIVE_BINARY NODE_SCRIPT LEVEL
"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def play(command, data_dir):
    env = dict(os.environ, BUSLINE_ASSETS=os.path.join(ROOT, "assets"))
    start = time.perf_counter()
    out = subprocess.run(command + ["--data-dir", data_dir], env=env, capture_output=True, text=True, check=False)
    wall = time.perf_counter() - start
    m = re.search(r"level \d+ completed in ([0-9.]+) s", out.stdout)
    if out.returncode != 0 or not m:
        sys.exit(f"frame_ratio: {' '.join(command)} failed ({out.returncode}):\n{out.stdout}{out.stderr}")
    return wall, float(m.group(1))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    native, node_script, level = sys.argv[1:]
    runs = {"native": [native, "--autopilot", level],
            "wasm": ["node", "--no-experimental-fetch", node_script, "--autopilot", level]}
    best = {}
    with tempfile.TemporaryDirectory() as tmp:
        for turn in range(2):
            for name, command in runs.items():
                wall, seconds = play(command, os.path.join(tmp, f"{name}{turn}"))
                best.setdefault(name, (wall, seconds))
                if wall < best[name][0]:
                    best[name] = (wall, seconds)
    for name, (wall, seconds) in best.items():
        frames = round(seconds * 60)
        print(f"{name:6}: level {level} in {seconds:.1f} game s = {frames} frames, {wall:.2f} s wall, "
              f"{1000 * wall / frames:.3f} ms a frame")
    if best["native"][1] != best["wasm"][1]:
        print(f"note: the runs took different game times ({best['native'][1]} s and {best['wasm'][1]} s)")
    ratio = (best["wasm"][0] / best["wasm"][1]) / (best["native"][0] / best["native"][1])
    print(f"wasm / native frame time: {ratio:.2f}")


if __name__ == "__main__":
    main()
