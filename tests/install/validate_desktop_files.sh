#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo, the icons and the manual page pass Debian's own
# validators, and the manual page describes every option the program offers.
#   validate_desktop_files.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1" build="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$src/data/org.busline.Busline.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$src/data/org.busline.Busline.metainfo.xml" || fail "metainfo"

# Each PNG is square at its folder's size (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256 512; do
  png="$build/icons/hicolor/${size}x${size}/apps/busline.png"
  [ -s "$png" ] || fail "missing $png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
grep -q "<svg" "$build/icons/hicolor/scalable/apps/busline.svg" || fail "svg icon"

# groff's warnings about the page itself.
warnings="$(groff -man -ww -z "$src/data/busline.6" 2>&1)"
[ -z "$warnings" ] || fail "manual page: $warnings"
# Every long option of --help appears in the manual page, and so does every exit status.
bin="$build/busline"
options="$("$bin" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)"
[ -n "$options" ] || fail "no options in --help"
for o in $options; do
  grep -q -- "$(sed 's/-/\\\\-/g' <<<"$o")" "$src/data/busline.6" || fail "the manual page lacks $o"
done
# Each option is described once (its heading is the line after a .TP).
twice="$(awk 'prev == ".TP" && /^\.BI? \\-\\-/ { print $2 } { prev = $0 }' "$src/data/busline.6" | sort | uniq -d)"
[ -z "$twice" ] || fail "the manual page describes $twice more than once"
for code in 0 1 2 3 4 5; do
  grep -A1 '^\.SH EXIT STATUS' -A40 "$src/data/busline.6" | grep -q "^\.B $code\$" || fail "the manual page lacks exit status $code"
done
echo "ok"
