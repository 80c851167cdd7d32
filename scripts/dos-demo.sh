#!/usr/bin/env bash
# The show on DOS: the DOS build of getpic and EmberOut in a DOSBox window.
#   scripts/dos-demo.sh [PICTURE.img]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "dos-demo: no display for a DOSBox window (ctest -L dosbox runs the DOS programs headless)" >&2
  exit 1
fi
picture=${1:-samples/fresh-flower.img}
if [ ! -f "$picture" ]; then
  echo "dos-demo: no picture file $picture" >&2
  exit 1
fi

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" > /dev/null
if [ ! -f build/dos/GETPIC.COM ]; then
  echo "dos-demo: build/dos has no DOS programs (see the DOS line of the CMake output)" >&2
  exit 1
fi

# A drive and a HOME of the demo's own, so nothing of ~/.dosbox is used or changed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/home"
cp build/dos/GETPIC.COM build/dos/EMBEROUT.COM "$work/c/"
cp "$picture" "$work/c/PICTURE.IMG"
cat > "$work/dosbox.conf" << CONF
[dosbox]
machine=vgaonly
[render]
aspect=true
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
@echo off
mount c "$work/c"
c:
GETPIC.COM PICTURE.IMG 70 140 70 0
EMBEROUT.COM PICTURE.IMG 300
exit
CONF
HOME="$work/home" dosbox -conf "$work/dosbox.conf" > "$work/dosbox.log" 2>&1 || {
  cat "$work/dosbox.log" >&2
  exit 1
}
