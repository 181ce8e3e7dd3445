#!/usr/bin/env python3
"""Contact sheet of the seven buses in the garage: docs/buses.png.

    python3 docs/pictures/buses.py BUSLINE [OUT.png]

Takes one garage picture per bus (the program's own screenshot of a headless run under the
display in $DISPLAY, browsing with the NEXT button) and lays them out four to a row at a third
of their size. Plain Python: PNG is read and written with zlib alone."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from png_rgb import decode_png, encode_png  # noqa: E402

BUSES = 7
COLUMNS = 4
SHRINK = 3
GAP = 6
BACKGROUND = (24, 26, 32)


def script(bus):
    steps = ["load carselection", "frames 2"]
    for _ in range(bus):
        steps += ["press /Canvas/NXT", "frames 2"]
    steps.append("wait 4")
    return "\n".join(steps) + "\n"


def shrink(width, height, rows, k):
    """Box-filters the picture down by k in each direction."""
    out = []
    w2, h2 = width // k, height // k
    for y in range(h2):
        sums = [0] * (w2 * 3)
        for dy in range(k):
            row = rows[y * k + dy]
            for x in range(w2):
                base = x * k * 3
                for dx in range(k):
                    o = base + dx * 3
                    sums[x * 3] += row[o]
                    sums[x * 3 + 1] += row[o + 1]
                    sums[x * 3 + 2] += row[o + 2]
        out.append(bytes(v // (k * k) for v in sums))
    return w2, h2, out



def write_sheet(out, cells, columns, gap, background):
    """Lays the pictures (width, height, rows) out `columns` to a row, `gap` pixels apart on
    `background`, and writes the sheet as a PNG to `out`."""
    cw, ch = cells[0][0], cells[0][1]
    rows_n = (len(cells) + columns - 1) // columns
    width, height = columns * cw + (columns + 1) * gap, rows_n * ch + (rows_n + 1) * gap
    sheet = [bytearray(bytes(background) * width) for _ in range(height)]
    for i, (_, _, rows) in enumerate(cells):
        x0, y0 = gap + (i % columns) * (cw + gap), gap + (i // columns) * (ch + gap)
        for y, r in enumerate(rows):
            sheet[y0 + y][x0 * 3:(x0 + cw) * 3] = r
    with open(out, "wb") as f:
        f.write(encode_png(width, height, [bytes(r) for r in sheet]))
    print("wrote", os.path.normpath(out))

def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    busline = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "buses.png")
    cells = []
    with tempfile.TemporaryDirectory() as tmp:
        for b in range(BUSES):
            steps, shot = os.path.join(tmp, "bus%d.txt" % b), os.path.join(tmp, "bus%d.png" % b)
            open(steps, "w").write(script(b))
            subprocess.run([busline, "--headless", "--script", steps, "--screenshot", shot,
                            "--data-dir", os.path.join(tmp, "data%d" % b)], check=True)
            with open(shot, "rb") as f:
                cells.append(shrink(*decode_png(f.read()), SHRINK))
    write_sheet(out, cells, COLUMNS, GAP, BACKGROUND)

if __name__ == "__main__":
    main()
