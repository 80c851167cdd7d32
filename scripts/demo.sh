#!/usr/bin/env bash
# The whole show: a picture faded in, held, faded out, then burnt away.
# In a window when there is a display; otherwise recorded to out/demo.html (the
# whole show as a web page) and out/demo.gif (its first second).
# Usage: scripts/demo.sh [PICTURE]   (JOBS=N builds N at a time)
set -euo pipefail
case ${1:-} in
  -h | --help)
    echo "Usage: scripts/demo.sh [PICTURE]"
    echo "Sets up, builds and shows the demo: in a window with a display, else recorded to"
    echo "out/demo.html (the whole show as a web page) and out/demo.gif (its first second)."
    echo "PICTURE is a picture file (.img) or an image (PNG, JPEG, GIF, BMP), which is"
    echo "converted to out/NAME.img first."
    exit 0
    ;;
esac
[ $# -le 1 ] || { echo "Usage: scripts/demo.sh [PICTURE]" >&2; exit 2; }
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

echo "demo: checking the packages it needs (installing any that are missing)"
scripts/setup.sh
echo "demo: building into build/ (a few minutes the first time, $jobs at a time)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$jobs" > /dev/null
if command -v emcc > /dev/null; then
  echo "demo: building the live page"
  JOBS=$jobs scripts/build-web.sh > /dev/null
  echo "The programs in a browser: $PWD/build/web/vga13.html (one file; open it from anywhere)"
else
  echo "The live page is skipped: no emcc (Debian's emscripten package)"
fi

# Any other image becomes a picture file first; one the converter cannot
# read ends the demo with its message.
shopt -s nocasematch
if [[ $picture != *.img ]]; then
  mkdir -p out
  converted=out/$(basename -- "${picture%.*}").img
  echo "demo: converting $picture to $converted"
  build/bin/vga-img -- "$picture" "$converted"
  picture=$PWD/$converted
fi
shopt -u nocasematch

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/vga run --window --clock paced -- \
    sh -c 'getpic "$0" 70 140 70 0 && EmberOut "$0" 300' "$picture"
else
  # Said only once the recordings are whole: a failed one exits here.
  scripts/record-demo.sh out "$picture"
  echo "No display: the show is recorded in out/demo.html (open it in a browser); out/demo.gif holds its first second"
fi
