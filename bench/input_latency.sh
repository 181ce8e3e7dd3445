#!/usr/bin/env bash
# Frames from a key press to the first picture that shows it, in the window on two pinned cores of
# software GL: the main menu at rest (its picture is left as it is until something changes) gets a
# press of the Down arrow, then of the Up arrow, one a second, each moving the focus ring; the
# frame trace marks the frame
# that takes each press in ("key probe") and says which frames left the picture as it was. A press
# that arrives during frame N-1 is taken in at the start of frame N; the lag counted is the frames
# from there to the end of the first one drawn (its swap puts it on screen), and its milliseconds
# from the end of frame N-1.
#
#   bench/input_latency.sh BUSLINE [SECONDS]     (default 15 s of the menu)
#   INPUT_LATENCY_SCALE=0.5 …                    (the scene drawn at half size and doubled on the
#                                                 CPU, as a slow frame rate makes software GL do)
#   INPUT_LATENCY_CORES=0,1
set -euo pipefail
busline=${1:?usage: input_latency.sh path/to/busline [SECONDS]}
seconds=${2:-15}
cores=${INPUT_LATENCY_CORES:-0,1}
work=$(mktemp -d)
source "$(dirname "$0")/virtual_display.sh"
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
start_virtual_display input_latency
scale=()
[ -n "${INPUT_LATENCY_SCALE:-}" ] && scale=(env BUSLINE_RENDER_SCALE="$INPUT_LATENCY_SCALE")
BUSLINE_INPUT_PROBE=1 LP_NUM_THREADS=2 timeout -s INT "$seconds" "${scale[@]}" taskset -c "$cores" "$busline" \
  --scene mainmenu --no-vsync --mute --size 1280x720 --data-dir "$work/data" --frame-trace "$work/trace.txt" \
  >/dev/null 2>&1 || true
awk '
  /^#/ { next }
  { n++; t[n] = $1; drawn[n] = ($0 !~ /unchanged/); probe[n] = ($0 ~ /key probe/) }
  END {
    for (i = 2; i <= n; i++) {
      if (!probe[i]) continue;
      for (j = i; j <= n && !drawn[j]; j++) {}
      if (j > n) continue;
      frames = j - i + 1; ms = (t[j] - t[i - 1]) * 1000
      printf "press taken in at %.3f s: on screen %d frame(s) later, %.1f ms after it came\n", t[i - 1], frames, ms
      count++; sum += frames; if (frames > worst) worst = frames; msum += ms; if (ms > mworst) mworst = ms
    }
    if (count) printf "presses %d: frames mean %.2f, most %d; ms mean %.1f, most %.1f\n", count, sum / count, worst, msum / count, mworst
    else print "no press seen (no frame trace?)"
  }' "$work/trace.txt"
