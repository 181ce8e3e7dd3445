#!/usr/bin/python3
"""Cuts the UI fonts down to the characters the game can show, for the browser build's download.

    subset_fonts.py OUT_DIR FONT... --texts DIR...

The characters are gathered at build time from every shipped text: the strings of every JSON file
under the given folders (scenes, level records, configuration), every other text file there (the
translation catalogues, po/*.po), and the C++ sources (their \\u escapes included), plus printable
ASCII (numbers, key names, paths) and the replacement character. A translation added later is
covered by the next build, with no list to keep.
Needs Debian's python3-fonttools (run with /usr/bin/python3).
"""
import json
import os
import re
import sys

from fontTools import subset

TEXT_SUFFIXES = (".json", ".txt", ".md", ".po", ".csv", ".cpp", ".h")
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def strings_of(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, list):
        for v in value:
            strings_of(v, out)
    elif isinstance(value, dict):
        for k, v in value.items():
            out.update(k)
            strings_of(v, out)


def characters(folders):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.add("\ufffd")
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                try:
                    text = open(os.path.join(root, name), encoding="utf-8").read()
                except (UnicodeDecodeError, OSError):
                    continue
                if name.endswith(".json"):
                    try:
                        strings_of(json.loads(text), chars)
                        continue
                    except ValueError:
                        pass
                chars.update(text)
                for m in ESCAPE.finditer(text):
                    chars.add(chr(int(m.group(1) or m.group(2), 16)))
    return sorted(c for c in chars if ord(c) >= 0x20 and not 0xD800 <= ord(c) <= 0xDFFF)


def main():
    args = sys.argv[1:]
    if "--texts" not in args or args.index("--texts") < 2:
        sys.exit(__doc__)
    split = args.index("--texts")
    out_dir, fonts, folders = args[0], args[1:split], args[split + 1:]
    chars = characters(folders)
    os.makedirs(out_dir, exist_ok=True)
    options = subset.Options()
    options.layout_features = ["kern"]  # stb_truetype reads kerning, nothing else of the layout tables
    options.hinting = False             # nor hinting
    options.name_IDs = ["*"]            # keep the licence and names
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # a font editor's timestamp
    for font_path in fonts:
        font = subset.load_font(font_path, options)
        sub = subset.Subsetter(options)
        sub.populate(unicodes=[ord(c) for c in chars])
        sub.subset(font)
        out = os.path.join(out_dir, os.path.basename(font_path))
        subset.save_font(font, out + ".tmp", options)
        os.replace(out + ".tmp", out)
        print(f"subset_fonts: {os.path.basename(font_path)}: {len(chars)} characters, "
              f"{os.path.getsize(font_path) // 1024} KiB -> {os.path.getsize(out) // 1024} KiB")


if __name__ == "__main__":
    main()
