#!/usr/bin/env bash
# Installs the build into a scratch place and plays the headless demo from there, as a user
# would after `cmake --install` (mode "prefix") or after installing the .deb (mode "deb").
#   installed_run.sh prefix|deb BUILD_DIR
# The scratch folder lies outside the build folder: programs inside it may read the source tree.
set -euo pipefail
mode="$1" build="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/busline-install.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/elsewhere"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing of the build's environment may help the installed game find its data.
play() {
  local bin="$1"
  (cd "$scratch/elsewhere" && env -u BUSLINE_ASSETS HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
     XDG_CONFIG_HOME="$scratch/home/config" DISPLAY= WAYLAND_DISPLAY= "$bin" --headless --frames 10)
}

# Every file a Debian game ships, relative to the prefix.
expected=(
  games/busline
  share/games/busline/scenes/startup.json
  share/games/busline/scenes/mainmenu.json
  share/games/busline/scenes/settings.json
  share/games/busline/config/web_links.json
  share/applications/org.busline.Busline.desktop
  share/metainfo/org.busline.Busline.metainfo.xml
  share/icons/hicolor/scalable/apps/busline.svg
  share/man/man6/busline.6.gz
  share/doc/busline/copyright
  share/doc/busline/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/busline.png"); done

case "$mode" in
  prefix)
    cmake --install "$build" --prefix "$scratch/usr" >/dev/null
    root="$scratch/usr"
    ;;
  deb)
    (cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null) || fail "cpack failed"
    deb="$(ls "$scratch"/pkg/busline_*.deb)"
    listing="$(dpkg-deb -c "$deb")"
    for f in "${expected[@]}"; do
      grep -q " \./usr/$f\$" <<<"$listing" || fail "the package lacks /usr/$f"
    done
    depends="$(dpkg-deb -f "$deb" Depends)"
    for d in libsdl2-2.0-0 libepoxy0 libbullet fonts-dejavu-core libc6 libstdc++6; do
      grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
    dpkg -x "$deb" "$scratch/root"
    root="$scratch/root/usr"
    ;;
  *) fail "unknown mode $mode" ;;
esac

for f in "${expected[@]}"; do [ -e "$root/$f" ] || fail "not installed: $f"; done
play "$root/games/busline" || fail "the installed game did not run"

# A relocated prefix still finds its data: the lookup is relative to the program.
mv "$root" "$root.moved"
play "$root.moved/games/busline" || fail "the moved installation did not run"

# The program alone, without its data, says where it looked instead of reading the source tree.
cp "$root.moved/games/busline" "$scratch/elsewhere/busline"
if out="$(play "$scratch/elsewhere/busline" 2>&1)"; then fail "ran without its data: $out"; fi
grep -q "no game data found" <<<"$out" || fail "no clear message without data: $out"
echo "ok: $mode"
