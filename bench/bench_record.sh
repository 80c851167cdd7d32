#!/usr/bin/env bash
# Whole-process timing of recordings: the 582-frame show (getpic 70 140 70 0,
# then EmberOut 300, on a shipped sample) recorded by `vga run --clock
# virtual --record` on a fresh adapter to every kind of target, one after
# another in one run.  Prints each target's wall time, its multiple of real
# time (582 frames at 70.086 a second) and the peak resident memory of the
# largest process of the run (vga run or the programs, as
# /usr/bin/time reports it).
# Usage: bench/bench_record.sh [BUILD_DIR] [TARGET...]   (default: every target)
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
bin=$build/bin
picture=$(realpath "$(dirname "$0")/../samples/sunset.img")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -x /usr/bin/time ] || { echo "bench_record.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(frames/ last.png show.gif show.mkv show.avi show.mp4 show.webm show.txt)
frames=582
real=$(awk -v n=$frames 'BEGIN { print n / 70.086 }')

printf "%-12s %9s %10s %10s %11s\n" target "wall s" "× real" "peak MiB" "size MiB"
for target in "${targets[@]}"; do
  out=$tmp/$target
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin/vga" run --clock virtual --record "$out" -- \
    sh -c "'$bin/getpic' '$picture' 70 140 70 0 && '$bin/EmberOut' '$picture' 300" > /dev/null 2> "$tmp/log" ||
    { echo "$target: the recording failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  size=$(du -sk "$out" | cut -f1)
  read -r wall peak < "$tmp/time"
  awk -v t="$target" -v w="$wall" -v p="$peak" -v r="$real" -v s="$size" 'BEGIN {
    printf "%-12s %9.3f %10.1f %10.1f %11.2f\n", t, w, r / w, p / 1024, s / 1024 }'
  rm -rf "$out"
done
