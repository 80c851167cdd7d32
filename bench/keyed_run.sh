#!/usr/bin/env bash
# Whole-process timing of a keyed run against the show, on the virtual clock
# with digests recorded (`vga run --clock virtual --record x.txt`), side by
# side, three rounds: the 582-frame show (getpic 70 140 70 0, then EmberOut
# 300, on samples/sunset.img) and the key probe's watch (tests/keys) for 582
# frames with a key every tenth frame and Esc at the last.  With a second
# build folder, that build's show runs beside them, for what the keyboard
# costs a run that reads no keys.  Prints each run's wall time in ms.
# Usage: bench/keyed_run.sh [BUILD_DIR] [OTHER_BUILD_DIR]
set -euo pipefail
bin=$(realpath "${1:-build}")/bin
other=${2:+$(realpath "$2")/bin}
picture=$(realpath "$(dirname "$0")/../samples/sunset.img")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
keys=$(awk 'BEGIN { split("Right Down Left Up a b", k, " ");
  for (f = 10; f < 580; f += 10) printf "%d:%s,", f, k[f / 10 % 6 + 1]; printf "582:Esc" }')

# ms COMMAND...: the wall time of one run, in ms.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2> "$tmp/log" || [ $? -eq 7 ] || { cat "$tmp/log" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
show() {
  "$1/vga" run --clock virtual --record "$tmp/show.txt" -- \
    sh -c "'$1/getpic' '$picture' 70 140 70 0 && '$1/EmberOut' '$picture' 300"
}
keyed() {
  "$bin/vga" run --clock virtual --keys "$keys" --record "$tmp/keyed.txt" -- "$bin/key-probe" watch
}

printf "%-6s %8s %10s%s\n" round "show ms" "keyed ms" "${other:+   show ms, other build}"
for round in 1 2 3; do
  line=$(printf "%-6s %8s %10s" $round "$(ms show "$bin")" "$(ms keyed)")
  [ -n "$other" ] && line+=$(printf " %23s" "$(ms show "$other")")
  echo "$line"
done
echo "frames: show $(wc -l < "$tmp/show.txt"), keyed $(wc -l < "$tmp/keyed.txt")"
