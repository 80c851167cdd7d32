#!/usr/bin/env bash
# The whole show: a picture faded in, held, faded out, then burnt away.
# In a window when there is a display; otherwise recorded to a file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "demo.sh: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
cmake --build build -j "$jobs" > /dev/null

mkdir -p out
picture=${1:-samples/fresh-flower.img}

show='"$0/getpic" "$1" 70 140 70 0 && "$0/EmberOut" "$1" 300'

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/vga run --window --clock paced -- sh -c "$show" build/bin "$picture"
else
  target=out/demo.gif
  build/bin/vga run --clock virtual --record "$target" -- sh -c "$show" build/bin "$picture"
  echo "No display: the show is recorded in $target (every frame as PNG: vga run --record DIR/)"
fi
