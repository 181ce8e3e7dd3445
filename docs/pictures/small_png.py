#!/usr/bin/env python3
"""Makes a README picture small: keeps 64 levels of each colour channel (the eye does not miss
the last two bits, the PNG packer does: the renderer's dithering makes them noise).

    python3 docs/pictures/small_png.py PICTURE.png [OUT.png]   (in place without OUT)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from png_rgb import decode_png, encode_png  # noqa: E402

LEVELS = bytes(min(255, (v // 4) * 4 + 2) for v in range(256))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    src = sys.argv[1]
    with open(src, "rb") as f:
        width, height, rows = decode_png(f.read())
    out = sys.argv[2] if len(sys.argv) == 3 else src
    with open(out, "wb") as f:
        f.write(encode_png(width, height, [r.translate(LEVELS) for r in rows]))
    print("wrote %s (%d KB)" % (os.path.normpath(out), os.path.getsize(out) // 1024))


if __name__ == "__main__":
    main()
