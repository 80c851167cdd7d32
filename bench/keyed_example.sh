#!/usr/bin/env bash
# bench/keyed_example.sh [BUILD_DIR] [RUNS]: the example that reads keys
# (keymove, 582 retraces with a key script) on the virtual clock, side by
# side with the 582-frame show on samples/sunset.img; the median of RUNS (5)
# runs each, in milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "keyed_example.sh: RUNS must be a positive number, not '$runs'" >&2; exit 2; }
export VGA_NO_MONITOR=1

# median_ms COMMAND...: the median wall time of RUNS runs.
median_ms() {
  local times=() start
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || { echo "keyed_example.sh: failed: $*" >&2; exit 1; }
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-52s %s\n' "582 retraces on the virtual clock" "ms (median of $runs)"
printf '%-52s %s\n' "keymove, keys at 5, 100 and 581 (Esc)" \
  "$(median_ms "$build/bin/vga" run --clock virtual --keys 5:Right,100:Down,581:Esc -- "$build/examples/keymove")"
printf '%-52s %s\n' "the show: getpic 70 140 70 0, then EmberOut 300" \
  "$(median_ms "$build/bin/vga" run --clock virtual -- sh -c "\"$build/bin/getpic\" samples/sunset.img 70 140 70 0 &&
    \"$build/bin/EmberOut\" samples/sunset.img 300")"
