#!/usr/bin/env bash
# Whole-process timing of recordings: the 582-frame show (getpic 70 140 70 0,
# then EmberOut 300, on a shipped sample) recorded by `vga run --clock
# virtual --record` on a fresh adapter to every kind of target, one after
# another in one run.  Prints each target's wall time, its multiple of real
# time (582 frames at 70.086 a second) and the peak resident memory of the
# largest process of the run (vga run or the programs, as
# /usr/bin/time reports it).
#
# With --long, the same show with EmberOut 20,000 and then 100,000 frames
# (long after the fire has burnt out, so almost every frame equals the one
# before): each target's microseconds a frame and peak memory at both
# lengths, which show what an unchanged frame costs and whether memory
# stays flat.  Its default targets are those that take a show of any
# length quickly.
# Usage: bench/bench_record.sh [--long] [BUILD_DIR] [TARGET...]
set -euo pipefail
long=false
if [ "${1:-}" = --long ]; then long=true; shift; fi
build=$(realpath "${1:-build}")
shift || true
bin=$build/bin
picture=$(realpath "$(dirname "$0")/../samples/sunset.img")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -x /usr/bin/time ] || { echo "bench_record.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

# record TARGET FIRE_FRAMES: records the show, leaves "wall peak-KiB" in $tmp/time.
record() {
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin/vga" run --clock virtual --record "$tmp/$1" -- \
    sh -c "'$bin/getpic' '$picture' 70 140 70 0 && '$bin/EmberOut' '$picture' $2" > /dev/null 2> "$tmp/log" ||
    { echo "$1: the recording failed:" >&2; cat "$tmp/log" >&2; exit 1; }
}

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

[ ${#targets[@]} -gt 0 ] || targets=(frames/ last.png show.gif show.mkv show.avi show.mp4 show.webm show.txt)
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
