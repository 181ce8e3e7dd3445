#!/usr/bin/env python3
"""Contact sheet of the seven buses in the garage: docs/buses.png.

    python3 docs/pictures/buses.py BUSLINE [OUT.png]

Takes one garage picture per bus (the program's own screenshot of a headless run under the
display in $DISPLAY, browsing with the NEXT button) and lays them out four to a row at a third
of their size. Plain Python: PNG is read and written with zlib alone."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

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


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) only"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prev[i], prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
        prev = line
    return width, height, rows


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


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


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
            cells.append(shrink(*read_png(shot), SHRINK))
    cw, ch = cells[0][0], cells[0][1]
    rows_n = (BUSES + COLUMNS - 1) // COLUMNS
    width, height = COLUMNS * cw + (COLUMNS + 1) * GAP, rows_n * ch + (rows_n + 1) * GAP
    bg = bytes(BACKGROUND)
    sheet = [bytearray(bg * width) for _ in range(height)]
    for i, (_, _, rows) in enumerate(cells):
        x0 = GAP + (i % COLUMNS) * (cw + GAP)
        y0 = GAP + (i // COLUMNS) * (ch + GAP)
        for y, r in enumerate(rows):
            sheet[y0 + y][x0 * 3:(x0 + cw) * 3] = r
    write_png(out, width, height, [bytes(r) for r in sheet])
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
