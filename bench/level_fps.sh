#!/usr/bin/env bash
# Frame rate of every level as a player sees it: each level is played by the autopilot in a
# 1280x720 window under a virtual display, by day and by night, on two pinned cores of the
# software GL driver, and the slowest second and median frame rates are printed per level, with
# how many of its seconds (after the first two) drew fewer than 60 frames, from its frame trace.
#
#   bench/level_fps.sh BUSLINE [LEVEL...]      (default: all forty)
#   LEVEL_FPS_SECONDS=30 bench/level_fps.sh …  (play only the first 30 s of each level; default:
#                                               to the result screen, at most 600 s)
#   LEVEL_FPS_CORES=0,1 LEVEL_FPS_TIMES="day night" LEVEL_FPS_TIMEOUT=900 (seconds a run may take)
#   LEVEL_FPS_TRACES=DIR keeps each run's frame trace (--frame-trace) as DIR/LEVEL-TIME.txt
set -euo pipefail
busline=${1:?usage: level_fps.sh path/to/busline [LEVEL...]}
shift
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=($(seq 1 40))
cores=${LEVEL_FPS_CORES:-0,1}
times=${LEVEL_FPS_TIMES:-day night}
# Game time is stepped a fixed 1/60 s a frame (what --seconds asks of a window run), so every
# run plays the same level the headless autopilot wins; each frame is still drawn and timed.
limit=(--seconds "${LEVEL_FPS_SECONDS:-600}")

work=$(mktemp -d)
source "$(dirname "$0")/virtual_display.sh"
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
start_virtual_display level_fps

traces=${LEVEL_FPS_TRACES:-$work}
mkdir -p "$traces"
# Seconds of a frame trace (whole seconds of wall-clock time after the first two, the last
# unfinished one left out) in which fewer than 60 frames ended.
slow_seconds() {
  awk '!/^#/ { s = int($1); if (s >= 2) n[s]++; if (s > last) last = s }
       END { c = 0; for (k = 2; k < last; k++) if (n[k] < 60) c++; print c }' "$1"
}

printf '%-6s %-6s %10s %12s %8s %8s %s\n' level time slowest_s median first_s s_lt_60 result
below=0
seconds_below=0
for level in "${levels[@]}"; do
  for t in $times; do
    night=(); [ "$t" = night ] && night=(--night)
    # A level that never ends (a stuck autopilot) must not hold up the rest.
    trace="$traces/$level-$t.txt"
    out=$(LP_NUM_THREADS=2 timeout "${LEVEL_FPS_TIMEOUT:-900}" taskset -c "$cores" "$busline" --autopilot "$level" "${night[@]}" --fps --mute \
          --size 1280x720 --data-dir "$work/$level-$t" --frame-trace "$trace" "${limit[@]}" 2>&1) || true
    slow=$( [ -s "$trace" ] && slow_seconds "$trace" || echo "?")
    median=$(sed -n 's/.*fps min [0-9.]* median \([0-9.]*\).*/\1/p' <<<"$out")
    slowest=$(sed -n "s/.*slowest second \\([0-9.]*\\) fps.*/\\1/p" <<<"$out")
    first=$(sed -n 's/.*first frame on screen \([0-9.]*\) s.*/\1/p' <<<"$out")
    result=$(sed -n 's/.*level [0-9]* \(completed\|not completed\);.*/\1/p' <<<"$out")
    printf '%-6s %-6s %10s %12s %8s %8s %s\n' "$level" "$t" "${slowest:-?}" "${median:-?}" "${first:-?}" "$slow" "${result:-no result}"
    if [ -z "$slowest" ] || awk -v s="$slowest" 'BEGIN { exit !(s < 60) }'; then below=$((below + 1)); fi
    [ "$slow" != "?" ] && seconds_below=$((seconds_below + slow))
  done
done
echo "runs whose slowest second is under 60 fps: $below"
echo "seconds under 60 fps, all runs together: $seconds_below"
