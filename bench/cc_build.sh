#!/usr/bin/env bash
# bench/cc_build.sh [BUILD_DIR] [RUNS]: how long `vga cc` takes to build one
# example (examples/plasma.c, as effect.c: the page has a plasma already)
# for each machine, side by side with cc and pkg-config's flags for Linux;
# the median of RUNS (5) runs each, in milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "cc_build.sh: RUNS must be a positive number, not '$runs'" >&2; exit 2; }
vga=$build/bin/vga
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/plasma.c "$work/effect.c"

# median_ms COMMAND...: the median wall time of RUNS runs in the work folder.
median_ms() {
  local times=() start
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    (cd "$work" && "$@" > /dev/null 2>&1) || { echo "cc_build.sh: failed: $*" >&2; exit 1; }
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

pc_path=$(dirname "$(find "$build" -path "*/pkgconfig/vga13.pc" | head -1)")
printf '%-40s %s\n' "build of plasma.c" "ms (median of $runs)"
printf '%-40s %s\n' "cc with pkg-config's flags" \
  "$(median_ms env PKG_CONFIG_PATH="$pc_path" sh -c 'cc effect.c $(pkg-config --cflags --libs vga13)')"
printf '%-40s %s\n' "vga cc (Linux)" "$(median_ms "$vga" cc effect.c)"
if [ -d "$build/lib/vga13/dos" ]; then
  printf '%-40s %s\n' "vga cc --dos" "$(median_ms "$vga" cc --dos effect.c)"
fi
if [ -e "$build/share/vga13/web/page.args" ] && command -v emcc > /dev/null; then
  printf '%-40s %s\n' "vga cc --web (the module and the page)" "$(median_ms "$vga" cc --web effect.c)"
fi
