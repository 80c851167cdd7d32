#!/usr/bin/env bash
# Whole-process timing of recordings: the 582-frame show (getpic 70 140 70 0,
# then EmberOut 300, on a shipped sample) recorded by `vga run --clock
# virtual --record` on a fresh adapter to every kind of target, one after
# another in one run.  Prints each target's wall time, its multiple of real
# time (582 frames at 70.086 a second) and the peak resident memory of the
# largest process of the run (vga run or the programs, as
# /usr/bin/time reports it).
#
# With --startup, what a start costs: `vga --version` and a 14-frame `.txt`
# recording (getpic 5 4 5 0), each run 20 times: the median wall time, the
# peak memory and the shared objects vga maps.
#
# With --long, the same show with EmberOut 20,000 and then 100,000 frames
# (long after the fire has burnt out, so almost every frame equals the one
# before): each target's microseconds a frame and peak memory at both
# lengths, which show what an unchanged frame costs and whether memory
# stays flat.  Its default targets are those that take a show of any
# length quickly.
# Usage: bench/bench_record.sh [--long | --startup] [BUILD_DIR] [TARGET...]
set -euo pipefail
long=false startup=false
if [ "${1:-}" = --long ]; then long=true; shift; fi
if [ "${1:-}" = --startup ]; then startup=true; shift; fi
build=$(realpath "${1:-build}")
shift || true
bin=$build/bin
picture=$(realpath "$(dirname "$0")/../samples/sunset.img")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -x /usr/bin/time ] || { echo "bench_record.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

now() { date +%s.%N; }

# record TARGET FIRE_FRAMES: records the show, leaves "wall peak-KiB" in $tmp/time
# (the wall time to the nanosecond clock, /usr/bin/time's own is in centiseconds).
record() {
  local start end
  start=$(now)
  /usr/bin/time -f "%M" -o "$tmp/peak" "$bin/vga" run --clock virtual --record "$tmp/$1" -- \
    sh -c "'$bin/getpic' '$picture' 70 140 70 0 && '$bin/EmberOut' '$picture' $2" > /dev/null 2> "$tmp/log" ||
    { echo "$1: the recording failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  end=$(now)
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') $(cat "$tmp/peak")" > "$tmp/time"
}

# start LABEL COMMAND...: the median wall time of 20 runs and the peak memory.
start() {
  local label=$1 i start end
  shift
  for i in $(seq 20); do
    start=$(now)
    /usr/bin/time -f "%M" -o "$tmp/peak" "$@" > /dev/null 2>&1
    end=$(now)
    echo "$(awk -v s="$start" -v e="$end" 'BEGIN { print (e - s) * 1000 }') $(cat "$tmp/peak")"
  done | sort -n | awk -v l="$label" 'NR == 10 { ms = $1 } $2 > peak { peak = $2 }
    END { printf "%-28s %10.1f %10.1f\n", l, ms, peak / 1024 }'
}

if $startup; then
  objects=$(LD_TRACE_LOADED_OBJECTS=1 "$bin/vga" | wc -l)
  echo "vga maps $objects shared objects at start"
  printf "%-28s %10s %10s\n" start "median ms" "peak MiB"
  start "vga --version" "$bin/vga" --version
  start "14 frames to .txt" "$bin/vga" run --clock virtual --record "$tmp/s.txt" -- \
    "$bin/getpic" "$picture" 5 4 5 0
  exit 0
fi

targets=("$@")
# getpic's fades take 282 frames before the fire's.
show_frames=282
if $long; then
  [ ${#targets[@]} -gt 0 ] || targets=(show.html show.txt show.gif show.mkv)
  printf "%-12s %8s %12s %10s\n" target frames "µs a frame" "peak MiB"
  for target in "${targets[@]}"; do
    for fire in 20000 100000; do
      record "$target" $fire
      read -r wall peak < "$tmp/time"
      awk -v t="$target" -v n=$((show_frames + fire)) -v w="$wall" -v p="$peak" 'BEGIN {
        printf "%-12s %8d %12.1f %10.1f\n", t, n, w * 1e6 / n, p / 1024 }'
      rm -rf "${tmp:?}/$target"
    done
  done
  exit 0
fi

[ ${#targets[@]} -gt 0 ] || targets=(frames/ last.png show.gif show.apng show.html show.mkv show.avi show.mp4 show.webm show.txt)
frames=$((show_frames + 300))
real=$(awk -v n=$frames 'BEGIN { print n / 70.086 }')

printf "%-12s %9s %10s %10s %11s\n" target "wall s" "× real" "peak MiB" "size MiB"
for target in "${targets[@]}"; do
  record "$target" 300
  size=$(du -sk "$tmp/$target" | cut -f1)
  read -r wall peak < "$tmp/time"
  awk -v t="$target" -v w="$wall" -v p="$peak" -v r="$real" -v s="$size" 'BEGIN {
    printf "%-12s %9.3f %10.1f %10.1f %11.2f\n", t, w, r / w, p / 1024, s / 1024 }'
  rm -rf "${tmp:?}/$target"
done
