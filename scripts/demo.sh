#!/usr/bin/env bash
# The whole show: a picture faded in, held, faded out, then burnt away.
# In a window when there is a display; otherwise recorded to out/demo.gif.
# Usage: scripts/demo.sh [PICTURE.img]   (JOBS=N builds N at a time)
set -euo pipefail
case ${1:-} in
  -h | --help)
    echo "Usage: scripts/demo.sh [PICTURE.img]"
    echo "Sets up, builds and shows the demo: in a window with a display, else recorded to out/demo.gif."
    exit 0
    ;;
esac
# The picture is named from the folder the demo was started in.
picture=${1:-}
if [ -n "$picture" ]; then
  [ -f "$picture" ] || { echo "demo.sh: no picture at $picture" >&2; exit 2; }
  picture=$(realpath -- "$picture")
fi
cd "$(dirname "$0")/.."
picture=${picture:-$PWD/samples/fresh-flower.img}
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "demo.sh: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$jobs" > /dev/null
if command -v emcc > /dev/null; then
  JOBS=$jobs scripts/build-web.sh > /dev/null
  echo "The programs in a browser: $PWD/build/web/vga13.html (one file; open it from anywhere)"
else
  echo "The live page is skipped: no emcc (Debian's emscripten package)"
fi

show='"$0/getpic" "$1" 70 140 70 0 && "$0/EmberOut" "$1" 300'

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/vga run --window --clock paced -- sh -c "$show" build/bin "$picture"
else
  mkdir -p out
  target=$PWD/out/demo.gif
  # Said only once the recording is whole: a failed one exits here.
  build/bin/vga run --clock virtual --record "$target" --scale 2 -- sh -c "$show" build/bin "$picture"
  echo "No display: the show is recorded in $target (640x480, 4:3; every frame as PNG: vga run --record DIR/)"
fi
