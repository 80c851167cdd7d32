#!/usr/bin/env bash
# Whole-process timing of shows on the paced and live clocks: wall time against the
# retraces shown, and CPU time (user + system, the program and vga run
# together) against wall time.  Usage: bench/paced_show.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bin=$build/bin
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin/make-demo-picture" "$tmp/p.img"

measure() {  # label retraces command...
  local label=$1 retraces=$2
  shift 2
  local start end times
  start=$(date +%s.%N)
  times=$( { /usr/bin/env bash -c 'TIMEFORMAT="%U %S"; time "$@" > /dev/null' _ "$@"; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  awk -v l="$label" -v r="$retraces" -v s="$start" -v e="$end" -v t="$times" 'BEGIN {
    split(t, c, " "); wall = e - s; cpu = c[1] + c[2]; ideal = r / 70.086;
    printf "%-28s %5d retraces  wall %6.3f s (ideal %6.3f, %+5.2f%%)  cpu %6.3f s (%4.2f%% of wall)\n",
           l, r, wall, ideal, (wall - ideal) / ideal * 100, cpu, cpu / wall * 100 }'
}

measure "getpic 70 140 70" 280 "$bin/vga" run --clock paced -- "$bin/getpic" "$tmp/p.img" 70 140 70 0
measure "getpic 200 301 200 (10 s)" 701 "$bin/vga" run --clock paced -- "$bin/getpic" "$tmp/p.img" 200 301 200 0
measure "getpic 70 140 70, live clock" 280 "$bin/vga" run --clock live -- "$bin/getpic" "$tmp/p.img" 70 140 70 0
