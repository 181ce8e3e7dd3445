#!/usr/bin/env python3
"""Times the headless frame of the WebAssembly engine (under node) against the native build:
both play one level with the autopilot, each run three times in turns, the fastest of each kept.
The start-up (process, WebAssembly compile, loading the driving scene) is timed apart, by a run
that loads the driving scene and draws one frame, and taken off the per-frame figure.

    frame_ratio.py NATIVE_BINARY NODE_SCRIPT LEVEL
"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def timed(command, data_dir):
    env = dict(os.environ, BUSLINE_ASSETS=os.path.join(ROOT, "assets"))
    start = time.perf_counter()
    out = subprocess.run(command + ["--data-dir", data_dir], env=env, capture_output=True, text=True, check=False)
    return time.perf_counter() - start, out


def start_up(command, data_dir):
    wall, out = timed(command + ["--headless", "--scene", "gameplay", "--frames", "1"], data_dir)
    if out.returncode != 0:
        sys.exit(f"frame_ratio: {' '.join(command)} did not start ({out.returncode}):\n{out.stdout}{out.stderr}")
    return wall


def play(command, data_dir):
    wall, out = timed(command, data_dir)
    m = re.search(r"level \d+ completed in ([0-9.]+) s", out.stdout)
    if out.returncode != 0 or not m:
        sys.exit(f"frame_ratio: {' '.join(command)} failed ({out.returncode}):\n{out.stdout}{out.stderr}")
    return wall, float(m.group(1))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    native, node_script, level = sys.argv[1:]
    programs = {"native": [native], "wasm": ["node", "--no-experimental-fetch", node_script]}
    best, base = {}, {}
    with tempfile.TemporaryDirectory() as tmp:
        for turn in range(3):
            for name, program in programs.items():
                base[name] = min(base.get(name, 1e9), start_up(program, os.path.join(tmp, f"{name}-start{turn}")))
                wall, seconds = play(program + ["--autopilot", level], os.path.join(tmp, f"{name}{turn}"))
                if name not in best or wall < best[name][0]:
                    best[name] = (wall, seconds)
    per_frame = {}
    for name, (wall, seconds) in best.items():
        frames = round(seconds * 60)
        per_frame[name] = max(wall - base[name], 1e-9) / frames
        print(f"{name:6}: level {level} in {seconds:.1f} game s = {frames} frames, {wall:.2f} s wall of which "
              f"{base[name]:.2f} s start-up; {1000 * per_frame[name]:.3f} ms a frame")
    if best["native"][1] != best["wasm"][1]:
        print(f"note: the runs took different game times ({best['native'][1]} s and {best['wasm'][1]} s)")
    whole = (best["wasm"][0] / best["wasm"][1]) / (best["native"][0] / best["native"][1])
    print(f"wasm / native frame time: {per_frame['wasm'] / per_frame['native']:.2f} "
          f"({whole:.2f} with the start-up counted in)")


if __name__ == "__main__":
    main()
