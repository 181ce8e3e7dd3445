#!/usr/bin/env python3
"""Puts the linked browser build together as the page is served: versioned file names, gzip copies,
the web app manifest, icons and the service worker.

    package.py BUILD_DIR OUT_DIR

BUILD_DIR holds emscripten's index.html/.js/.wasm/.data and icons/; OUT_DIR gets
  index.html, page_texts.js      the page and its texts (names the versioned files; served "no-cache")
  busline.HASH.js/.wasm/.data    the game, named by their contents (served "immutable")
  sw.js                          the service worker, caching exactly this version's files
  manifest.webmanifest, icon-192.png, icon-512.png
and a .gz beside each compressible file, for a server to send as it is (tests/web/serve.py does).
Older versioned files are removed.
"""
import gzip
import hashlib
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GAME_PARTS = ["index.js", "index.wasm", "index.data"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    if path.endswith(COMPRESSED):
        # Fixed time stamp: the same build gives the same bytes.
        write(path + ".gz", gzip.compress(data, 9, mtime=0))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    names = {}
    for part in GAME_PARTS:
        data = open(os.path.join(build, part), "rb").read()
        stem, ext = os.path.splitext(part)
        names[part] = f"busline.{hashlib.sha256(data).hexdigest()[:12]}{ext}"
        write(os.path.join(out, names[part]), data)
    for icon in ("icon-192.png", "icon-512.png"):
        write(os.path.join(out, icon), open(os.path.join(build, "icons", icon), "rb").read())
    # The page's own texts in every language (tools/i18n_extract.py --page-texts); the page names it.
    write(os.path.join(out, "page_texts.js"), open(os.path.join(build, "page_texts.js"), "rb").read())
    write(os.path.join(out, "manifest.webmanifest"), open(os.path.join(HERE, "manifest.webmanifest"), "rb").read())

    page = open(os.path.join(build, "index.html"), encoding="utf-8").read()
    if 'src="index.js"' not in page or "</head>" not in page:
        sys.exit("package: index.html does not load index.js as expected")
    page = page.replace('src="index.js"', f'src="{names["index.js"]}"')
    page = page.replace("</head>", "<script>window.buslineFiles = " + json.dumps(names, sort_keys=True) +
                        ";</script>\n</head>", 1)
    version = hashlib.sha256((json.dumps(names, sort_keys=True) + page).encode()).hexdigest()[:12]
    files = ["./", "index.html", "page_texts.js", "manifest.webmanifest", "icon-192.png", "icon-512.png"] + \
            [names[p] for p in GAME_PARTS]
    worker = open(os.path.join(HERE, "sw.js"), encoding="utf-8").read()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(files))
    write(os.path.join(out, "sw.js"), worker.encode())
    write(os.path.join(out, "index.html"), page.encode())

    # What an older build left: its versioned files, and the unversioned names of before.
    keep = set(names.values())
    for name in os.listdir(out):
        base = name[:-3] if name.endswith(".gz") else name
        if (re.fullmatch(r"busline\.[0-9a-f]{12}\.(js|wasm|data)", base) and base not in keep) or base in GAME_PARTS:
            os.remove(os.path.join(out, name))
    total = sum(os.path.getsize(os.path.join(out, n + ".gz")) for n in ["index.html", "page_texts.js"] + list(keep))
    print(f"package: version {version}; the page downloads {total / 1e6:.2f} MB gzipped")


if __name__ == "__main__":
    main()
