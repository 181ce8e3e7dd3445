#!/usr/bin/env python3
"""Collects every text a player can see into po/busline.pot and checks the catalogues.

English is the source language: the English text is the catalogue key. Texts come from
  - the scenes (assets/scenes/*.json): every Text's `text` and the fields listed in SCENE_FIELDS,
    and the bus models' names in assets/buses.json;
    a run of digits in a scene text is {n} ("LEVEL 7" -> "LEVEL {n}", one entry for all levels);
  - the code (src/, web/): the literal in tr("..."), trf("...", ...) and TR_MARK("...");
  - the desktop entry's Name, GenericName and Comment and the AppStream metainfo's name and summary.

  tools/i18n_extract.py            rewrite po/busline.pot, add new texts (untranslated) to every
                                   po/LL.po, write the translated desktop and metainfo fields, and
                                   report untranslated and stale entries per language
  tools/i18n_extract.py --check    change nothing; exit 1 when a shipped language lacks a text or
                                   a translation has a placeholder its English text lacks (or the
                                   other way round), or the desktop files are not up to date

A shipped language is every po/LL.po. A new language: copy po/busline.pot to po/LL.po, fill in
its header (Language, X-Native-Name) and every msgstr, and add LL to saved_language_codes() in
src/engine/settings.cpp.
"""
import argparse
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PO_DIR = os.path.join(ROOT, "po")
POT = os.path.join(PO_DIR, "busline.pot")
DESKTOP = os.path.join(ROOT, "data", "org.busline.Busline.desktop")
METAINFO = os.path.join(ROOT, "data", "org.busline.Busline.metainfo.xml")

# Scene fields other than Text.text whose strings reach the screen: (component type, field).
SCENE_FIELDS = {
    ("gameplay", "instructions"),
    ("LevelGuide", "labels"),
    ("LevelGuide", "objectives"),
    ("LevelGuide", "waits"),
    ("StopApproach", "message"),
    ("BusSpec", "name"),
}
# Scene texts that are symbols rather than words (the pause button's bars).
NOT_WORDS = {"II"}
DESKTOP_KEYS = ("Name", "GenericName", "Comment")
METAINFO_TAGS = ("name", "summary")

CODE_CALL = re.compile(r'\b(?:trf?|TR_MARK)\(\s*"((?:[^"\\\n]|\\.)*)"')
PLACEHOLDER = re.compile(r"\{[A-Za-z_][A-Za-z0-9_]*\}")


def decode_c(literal):
    """A C/JS string literal's text (UTF-8 \\x bytes and \\u escapes included)."""
    out = bytearray()
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        n = literal[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]{1,2}", literal[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        elif n == "u":
            out += chr(int(literal[i + 2:i + 6], 16)).encode()
            i += 6
        else:
            out += {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'"}.get(n, n).encode()
            i += 2
    return out.decode("utf-8")


def is_words(text):
    return sum(ch.isalpha() for ch in text) >= 2 and text not in NOT_WORDS


def scene_key(text):
    return re.sub(r"\d+", "{n}", text)


def collect():
    """msgid -> sorted list of places."""
    found = {}

    def add(text, place):
        if text and is_words(text):
            found.setdefault(scene_key(text), set()).add(place)

    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "scenes", "*.json"))):
        rel = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as f:
            scene = json.load(f)

        def walk(node, obj_path):
            for obj in node:
                here = obj_path + "/" + obj.get("name", "")
                for comp in obj.get("components", []) or []:
                    kind = comp.get("type")
                    for field, value in comp.items():
                        if not ((kind == "Text" and field == "text") or (kind, field) in SCENE_FIELDS):
                            continue
                        for v in value if isinstance(value, list) else [value]:
                            if isinstance(v, str):
                                add(v, rel)
                walk(obj.get("children", []) or [], here)

        walk(scene.get("objects", []), "")

    # The bus models' names, which the garage's cards show.
    buses = os.path.join(ROOT, "assets", "buses.json")
    if os.path.exists(buses):
        with open(buses, encoding="utf-8") as f:
            for bus in json.load(f).get("buses", []):
                add(bus.get("name"), os.path.relpath(buses, ROOT))

    sources = sorted(glob.glob(os.path.join(ROOT, "src", "**", "*.cpp"), recursive=True) +
                     glob.glob(os.path.join(ROOT, "src", "**", "*.h"), recursive=True) +
                     glob.glob(os.path.join(ROOT, "web", "*.js")) + glob.glob(os.path.join(ROOT, "web", "*.html")))
    for path in sources:
        rel = os.path.relpath(path, ROOT)
        if rel == os.path.join("src", "engine", "i18n.h"):
            continue  # its comments show the spellings
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in CODE_CALL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            s = decode_c(m.group(1))
            if s:
                found.setdefault(s, set()).add(f"{rel}:{line}")

    for key, value in desktop_fields(DESKTOP):
        found.setdefault(value, set()).add(os.path.relpath(DESKTOP, ROOT))
    for tag, value in metainfo_fields(METAINFO):
        found.setdefault(value, set()).add(os.path.relpath(METAINFO, ROOT))
    return {k: sorted(v) for k, v in found.items()}


def desktop_fields(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            k, _, v = line.rstrip("\n").partition("=")
            if k in DESKTOP_KEYS:
                out.append((k, v))
    return out


def metainfo_fields(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return [(tag, m.group(1)) for tag in METAINFO_TAGS for m in re.finditer(rf"<{tag}>([^<]*)</{tag}>", text)]


# --- PO files -------------------------------------------------------------------------------

def po_quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    if "\n" in s:
        parts = s.split("\n")
        lines = [p + "\\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
        return '""\n' + "\n".join(f'"{p}"' for p in lines)
    return f'"{s}"'


def po_unquote(s):
    return decode_c(s[1:-1]) if s.startswith('"') else ""


class Entry:
    def __init__(self):
        self.comments = []  # translator comments ("# ...")
        self.flags = []
        self.msgid = None
        self.msgstr = ""
        self.obsolete = False


def read_po(path):
    entries, cur, field = [], Entry(), None

    def flush():
        nonlocal cur
        if cur.msgid is not None:
            entries.append(cur)
        cur = Entry()

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            obsolete = line.startswith("#~")
            if obsolete:
                line = line[2:].lstrip()
            if not line.strip():
                if cur.msgid is not None:
                    flush()
                continue
            if line.startswith("#,"):
                cur.flags += [x.strip() for x in line[2:].split(",")]
            elif line.startswith("#:") or line.startswith("#."):
                pass
            elif line.startswith("#"):
                cur.comments.append(line)
            elif line.startswith("msgid "):
                if cur.msgid is not None:
                    flush()
                cur.msgid, field, cur.obsolete = po_unquote(line[6:].strip()), "msgid", obsolete
            elif line.startswith("msgstr "):
                cur.msgstr, field = po_unquote(line[7:].strip()), "msgstr"
            elif line.startswith('"'):
                if field == "msgid":
                    cur.msgid += po_unquote(line.strip())
                elif field == "msgstr":
                    cur.msgstr += po_unquote(line.strip())
    flush()
    return entries


def write_po(path, header, entries, places, template=False):
    out = []
    for c in header.comments:
        out.append(c)
    out.append('msgid ""')
    out.append("msgstr " + po_quote(header.msgstr))
    for e in entries:
        out.append("")
        out.extend(e.comments)
        if not e.obsolete:
            for p in places.get(e.msgid, []):
                out.append("#: " + p)
        if e.flags:
            out.append("#, " + ", ".join(e.flags))
        prefix = "#~ " if e.obsolete else ""
        out.extend(prefix + l for l in ("msgid " + po_quote(e.msgid)).split("\n"))
        out.extend(prefix + l for l in ("msgstr " + po_quote("" if template else e.msgstr)).split("\n"))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


POT_HEADER = ("Project-Id-Version: busline\\n", "Report-Msgid-Bugs-To: busline@busline.org\\n",
              "MIME-Version: 1.0\\n", "Content-Type: text/plain; charset=UTF-8\\n", "Content-Transfer-Encoding: 8bit\\n")


def placeholders(s):
    return sorted(set(PLACEHOLDER.findall(s)))


def languages():
    return sorted(os.path.splitext(os.path.basename(p))[0] for p in glob.glob(os.path.join(PO_DIR, "*.po")))


def header_field(header, name):
    m = re.search(rf"^{re.escape(name)}:\s*(.*)$", header.msgstr, re.M)
    return m.group(1).strip() if m else ""


def desktop_text(translations):
    """The desktop entry with every language's Name/GenericName/Comment (translations: code -> {en: tr})."""
    lines = []
    with open(DESKTOP, encoding="utf-8") as f:
        for line in f.read().splitlines():
            k = line.partition("=")[0]
            if "[" in k and k.split("[")[0] in DESKTOP_KEYS:
                continue
            lines.append(line)
            if k in DESKTOP_KEYS:
                english = line.partition("=")[2]
                for code in sorted(translations):
                    t = translations[code].get(english)
                    if t and t != english:
                        lines.append(f"{k}[{code}]={t}")
    return "\n".join(lines) + "\n"


def metainfo_text(translations):
    with open(METAINFO, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'\n[ \t]*<(name|summary) xml:lang="[^"]*">[^<]*</\1>', "", text)
    for tag in METAINFO_TAGS:
        def put(m):
            indent, english = m.group(1), m.group(2)
            extra = "".join(f'\n{indent}<{tag} xml:lang="{code}">{translations[code][english]}</{tag}>'
                            for code in sorted(translations)
                            if translations[code].get(english) and translations[code][english] != english)
            return m.group(0) + extra
        text = re.sub(rf"([ \t]*)<{tag}>([^<]*)</{tag}>", put, text)
    return text


def write_page_texts(out_path):
    places = collect()
    page = {i for i, p in places.items() if any(x.startswith("web" + os.sep) for x in p)}
    table = {}
    for code in languages():
        have = {e.msgid: e.msgstr for e in read_po(os.path.join(PO_DIR, code + ".po")) if e.msgid in page and e.msgstr and not e.obsolete}
        table[code] = dict(sorted(have.items()))
    text = ("// Generated from po/*.po by tools/i18n_extract.py at build time.\n"
            "window.BUSLINE_PAGE_TEXTS = " + json.dumps(table, ensure_ascii=False, indent=1, sort_keys=True) + ";\n")
    old = open(out_path, encoding="utf-8").read() if os.path.exists(out_path) else None
    if old != text:
        with open(out_path, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="change nothing; exit 1 on a missing entry or a bad placeholder")
    ap.add_argument("--page-texts", metavar="OUT", help="only write the browser page's own texts, per language, to OUT "
                    "(a script the page loads); used by the browser build")
    args = ap.parse_args()
    if args.page_texts:
        return write_page_texts(args.page_texts)

    places = collect()
    ids = sorted(places, key=lambda s: (places[s][0], s))
    problems = []
    translations = {}

    if not args.check:
        header = Entry()
        header.comments = ["# Texts of Busline, the bus-driving game. English is the source language.",
                           "# Written by tools/i18n_extract.py; do not edit by hand."]
        header.msgid, header.msgstr = "", "".join(POT_HEADER)
        pot_entries = []
        for i in ids:
            e = Entry()
            e.msgid = i
            if placeholders(i):
                e.comments = ["#. " + "filled in by the game: " + ", ".join(placeholders(i))]
            pot_entries.append(e)
        write_po(POT, header, pot_entries, places, template=True)

    for code in languages():
        path = os.path.join(PO_DIR, code + ".po")
        entries = read_po(path)
        header = next((e for e in entries if e.msgid == "" and not e.obsolete), None)
        if header is None:
            problems.append(f"po/{code}.po: no header entry")
            continue
        have = {e.msgid: e for e in entries if e.msgid and not e.obsolete}
        missing = [i for i in ids if i not in have or not have[i].msgstr]
        stale = sorted(set(have) - set(places))
        for i in ids:
            if i in have and have[i].msgstr:
                want, got = placeholders(i), placeholders(have[i].msgstr)
                for p in sorted(set(got) - set(want)):
                    problems.append(f"po/{code}.po: unknown placeholder {p} in the translation of {po_quote(i)}")
                for p in sorted(set(want) - set(got)):
                    problems.append(f"po/{code}.po: the translation of {po_quote(i)} lacks {p}")
        if not header_field(header, "X-Native-Name"):
            problems.append(f"po/{code}.po: the header has no X-Native-Name (the language's own name)")
        for i in missing:
            problems.append(f"po/{code}.po: no translation of {po_quote(i)} (from {places[i][0]}); add\n"
                            f"    msgid {po_quote(i)}\n    msgstr \"...\"")
        print(f"{code}: {len(ids) - len(missing)} of {len(ids)} translated, {len(missing)} untranslated, {len(stale)} stale")
        for i in stale:
            print(f"  stale (no longer used): {po_quote(i)}")
        translations[code] = {i: have[i].msgstr for i in have if have[i].msgstr}
        if not args.check:
            merged = []
            for i in ids:
                e = have.get(i)
                if e is None:
                    e = Entry()
                    e.msgid = i
                e.comments = [c for c in e.comments if not c.startswith("#.")]
                merged.append(e)
            for i in stale:
                have[i].obsolete = True
                merged.append(have[i])
            write_po(path, header, merged, places)

    desktop, metainfo = desktop_text(translations), metainfo_text(translations)
    if args.check:
        with open(DESKTOP, encoding="utf-8") as f:
            if f.read() != desktop:
                problems.append("data/org.busline.Busline.desktop: its translations are not those of po/; run tools/i18n_extract.py")
        with open(METAINFO, encoding="utf-8") as f:
            if f.read() != metainfo:
                problems.append("data/org.busline.Busline.metainfo.xml: its translations are not those of po/; run tools/i18n_extract.py")
    else:
        with open(DESKTOP, "w", encoding="utf-8") as f:
            f.write(desktop)
        with open(METAINFO, "w", encoding="utf-8") as f:
            f.write(metainfo)

    for p in problems:
        print(p, file=sys.stderr)
    if problems and args.check:
        print(f"{len(problems)} problem(s); texts are collected by tools/i18n_extract.py (run it without --check to add "
              "new texts to every po/LL.po, then fill in their msgstr)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
