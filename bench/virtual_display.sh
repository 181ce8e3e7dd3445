# Sourced by the window benchmarks: a virtual display for runs on a machine without one.
#
#   source "$(dirname "$0")/virtual_display.sh"
#   start_virtual_display NAME    # NAME: the script's name, for its error message
#
# Without a DISPLAY it starts Xvfb on the first free display number from 90 on, exports DISPLAY
# and sets xvfb_pid (empty otherwise), which the caller's cleanup ends; with one it does nothing.
# Exits 2 when Xvfb is needed and missing.
xvfb_pid=
start_virtual_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  command -v Xvfb >/dev/null || { echo "$1: needs Xvfb (apt-get install xvfb) or a DISPLAY" >&2; exit 2; }
  local n
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    break
  done
  sleep 1
}
