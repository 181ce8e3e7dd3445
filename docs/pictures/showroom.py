#!/usr/bin/env python3
"""Contact sheets of the game's models, each shown alone on a plain yard by day (or by night):

    python3 docs/pictures/showroom.py BUSLINE vehicles [OUT.png]   (docs/vehicles.png)
    python3 docs/pictures/showroom.py BUSLINE buildings [OUT.png]  (docs/buildings.png)
    python3 docs/pictures/showroom.py BUSLINE sights [OUT.png]     (docs/sights.png)

Writes a small scene per model into a copy of the game's assets (the shipped scenes are left
alone), takes the program's own screenshot of a headless run of it under the display in
$DISPLAY, and lays the pictures out four to a row at half their size, as buses.py does."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from png_rgb import decode_png  # noqa: E402
from levelgen.objects import look_rot, mesh, obj  # noqa: E402
from levelgen.scenery import BUILDINGS, modelled_building  # noqa: E402
from levelgen.sights import SIGHT_BOXES, offset, sight  # noqa: E402
from levelgen.vehicles import VEHICLES, beacons, vehicle  # noqa: E402

sys.path.insert(0, HERE)
from buses import shrink, write_sheet  # noqa: E402

COLUMNS = 4
SHRINK = 2
GAP = 6
BACKGROUND = (24, 26, 32)

PAINT = {"car_hatchback": [0.75, 0.12, 0.1], "car_saloon": [0.12, 0.28, 0.62], "taxi": [0.95, 0.78, 0.1],
         "police_car": [0.95, 0.95, 0.97], "van": [0.88, 0.88, 0.86], "ambulance": [0.95, 0.95, 0.93],
         "fire_engine": [0.82, 0.08, 0.06], "fuel_tanker": [0.2, 0.45, 0.3]}
LAMPS = {"police_car": ([0.15, 0.35, 1.0], [1.0, 0.12, 0.08]), "ambulance": ([0.2, 0.4, 1.0], [0.2, 0.4, 1.0]),
         "fire_engine": ([0.2, 0.4, 1.0], [0.2, 0.4, 1.0])}


def yard(subject, size, night):
    """A scene with `subject` at the origin, a camera on its front-right quarter."""
    sky = {"type": "SkyMaterial", "initial": True}
    if night:
        sky.update({"top": [0.02, 0.03, 0.08, 1], "horizon": [0.08, 0.1, 0.18, 1], "ambient": [0.12, 0.13, 0.2, 1],
                    "stars": True})
    d = max(size) * (1.35 if size[1] < 4 else 1.9) + 2.5
    cam = [d * 0.62, size[1] * 0.75 + 1.2, d * 0.78]
    return {"objects": [
        obj("Sky", [sky]),
        obj("Sun", [{"type": "Light", "kind": "directional", "intensity": 0.35 if night else 1.0}], rot=[45, -40, 0]),
        obj("Yard", [mesh("box", [0.42, 0.43, 0.45])], pos=[0, -0.5, 0], scale=[80, 1, 80]),
        subject,
        obj("Camera", [{"type": "Camera", "fov": 40}], pos=cam, rot=look_rot(cam, [0, size[1] * 0.4, 0]))]}


def vehicles(night=False):
    out = []
    for kind, m in VEHICLES.items():
        kids = beacons(kind, *LAMPS[kind]) if kind in LAMPS else None
        subject = vehicle("Subject", kind, [0, 0, 0], 0, PAINT[kind], solid=False, kids=kids)
        out.append((kind, yard(subject, (m.length, m.height, 2 * m.half_width), night)))
    return out


WALLS = {"block_shops": [0.82, 0.72, 0.56], "block_flats": [0.7, 0.42, 0.32], "block_offices": [0.6, 0.62, 0.66],
         "warehouse": [0.42, 0.5, 0.62], "factory": [0.7, 0.55, 0.4], "shop_low": [0.85, 0.8, 0.7],
         "house": [0.95, 0.85, 0.7], "barn": [0.6, 0.18, 0.14]}


def buildings(night=False):
    out = []
    for kind, ((w, h, d), _) in BUILDINGS.items():
        # Turned so the street side (+x) faces the camera's way.
        subject = modelled_building("Subject", kind, 0, 0, 90, max(w, d), h, WALLS[kind])
        out.append((kind, yard(subject, (max(w, d), h, min(w, d)), night)))
    return out


SIGHT_PAINT = {"hospital": [0.96, 0.96, 0.95], "school": [0.95, 0.8, 0.45], "gym": [0.3, 0.6, 0.9],
               "airport_terminal": [0.75, 0.85, 0.95], "control_tower": [0.85, 0.85, 0.85],
               "airliner": [0.15, 0.35, 0.75], "fuel_station": [0.95, 0.9, 0.8], "tower_crane": [1, 1, 1],
               "building_site": [1, 1, 1]}


def sights(night=False):
    out = []
    for kind, boxes in SIGHT_BOXES.items():
        lo = [min(b[0][a] for b in boxes) for a in range(3)]
        hi = [max(b[1][a] for b in boxes) for a in range(3)]
        # Turned so the front (-x) faces the camera, the crane's jib across the view, the
        # airliner on its quarter; its middle over the yard's.
        turn = {"tower_crane": 180, "airliner": 20}.get(kind, 90)
        c = offset([0, 0, 0], turn, (lo[0] + hi[0]) / 2, (lo[2] + hi[2]) / 2)
        subject = sight("Subject", kind, [-c[0], 0, -c[2]], turn, SIGHT_PAINT[kind], solid=False)
        size = (max(hi[0] - lo[0], hi[2] - lo[2]), hi[1], min(hi[0] - lo[0], hi[2] - lo[2]))
        out.append((kind, yard(subject, size, night)))
    return out


SHEETS = {"vehicles": vehicles, "buildings": buildings, "sights": sights}
SHEET_COLUMNS = {"sights": 3}  # nine models: three rows of three
# The middle of each shot a sheet keeps (left, top, right, bottom shares), so it stays small.
SHEET_CROP = {"sights": (0.14, 0.08, 0.86, 0.92)}


def crop(width, height, rows, box):
    if not box:
        return width, height, rows
    x0, y0, x1, y1 = (int(round(v * n)) for v, n in zip(box, (width, height, width, height)))
    return x1 - x0, y1 - y0, [bytes(r[x0 * 3:x1 * 3]) for r in rows[y0:y1]]


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in SHEETS:
        sys.exit(__doc__)
    busline, sheet_name = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) > 3 else os.path.join(ROOT, "docs", sheet_name + ".png")
    cells = []
    with tempfile.TemporaryDirectory() as tmp:
        assets = os.path.join(tmp, "assets")
        shutil.copytree(os.path.join(ROOT, "assets"), assets)
        env = dict(os.environ, BUSLINE_ASSETS=assets)
        for k, (name, scene) in enumerate(SHEETS[sheet_name]()):
            with open(os.path.join(assets, "scenes", "show_%d.json" % k), "w") as f:
                json.dump(scene, f)
            shot = os.path.join(tmp, "%d.png" % k)
            subprocess.run([busline, "--headless", "--scene", "show_%d" % k, "--frames", "3", "--screenshot", shot,
                            "--data-dir", os.path.join(tmp, "data")], check=True, env=env)
            with open(shot, "rb") as f:
                cells.append(shrink(*crop(*decode_png(f.read()), SHEET_CROP.get(sheet_name)), SHRINK))
    write_sheet(out, cells, SHEET_COLUMNS.get(sheet_name, COLUMNS), GAP, BACKGROUND)

if __name__ == "__main__":
    main()
