#!/usr/bin/env bash
# Whole-process timing of paced shows in the monitor window, under Xvfb,
# at the monitor's default size: the 280-retrace getpic show (a frame drawn
# every other retrace) and the 700-retrace fade (getpic 350 0 350, every
# frame a new picture), each plain and with --crt, run with
# `vga run --window --clock paced`.  Reports wall time, the CPU share of
# the program (vga run and getpic together), of the monitor and of the X
# server that shows its window, and the frames the monitor presented and drew.
# Usage: scripts/bench_monitor.sh [BUILD_DIR]   (SDL_RENDER_DRIVER picks a renderer)
set -euo pipefail
build=$(realpath "${1:-build}")
bin=$build/bin
tmp=$(mktemp -d)
xvfb_pid=
monitor_pid=
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
"$bin/make-demo-picture" "$tmp/p.img"
"$bin/vga" reset --adapter "$tmp/adapter"  # the monitor shows only an adapter that is there

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp 2> /dev/null &
xvfb_pid=$!
read -r -u "$displayfd" number
export DISPLAY=:$number

# CPU seconds (user + system) a process has used so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

# One show: $1 the getpic times, the rest options for the monitor.  The
# monitor is started here, as --window would, so that its CPU time can be read.
show() {
  local times=$1
  shift
  "$bin/vga" monitor --adapter "$tmp/adapter" --stats "$@" 2> "$tmp/monitor.log" &
  monitor_pid=$!
  sleep 1  # the window maps and shows the adapter

  local monitor_before x_before start end program monitor_after x_after retraces
  monitor_before=$(cpu_of "$monitor_pid")
  x_before=$(cpu_of "$xvfb_pid")
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  program=$( { TIMEFORMAT="%U %S"; time "$bin/vga" run --adapter "$tmp/adapter" --window --clock paced \
    -- "$bin/getpic" "$tmp/p.img" $times 0 > /dev/null; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  monitor_after=$(cpu_of "$monitor_pid")
  x_after=$(cpu_of "$xvfb_pid")
  kill -TERM "$monitor_pid"
  wait "$monitor_pid" || true
  monitor_pid=
  retraces=$(awk '{ print $1 + $2 + $3 }' <<< "$times")

  awk -v label="getpic $times 0 ${*:-(default)}" -v n="$retraces" -v s="$start" -v e="$end" \
      -v t="$program" -v mb="$monitor_before" -v ma="$monitor_after" -v xb="$x_before" -v xa="$x_after" 'BEGIN {
    split(t, c, " "); wall = e - s; program = c[1] + c[2]; monitor = ma - mb;
    printf "%-26s %4d retraces: wall %.3f s (ideal %.3f)  program %.1f%% of a core  monitor %.3f s cpu, %.1f%% of a core  X server %.1f%%\n",
           label, n, wall, n / 70.086, program / wall * 100, monitor, monitor / wall * 100, (xa - xb) / wall * 100 }'
  sed 's/^vga monitor: /    monitor: /' "$tmp/monitor.log"
}

show "70 140 70"
show "70 140 70" --crt
show "350 0 350"
show "350 0 350" --crt
