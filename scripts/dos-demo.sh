#!/usr/bin/env bash
# The show on DOS: the DOS build of getpic and EmberOut in a DOSBox window.
#   scripts/dos-demo.sh [PICTURE.img]
set -euo pipefail
# The picture is named from the folder the demo was started in.
picture=${1:-}
if [ -n "$picture" ]; then
  [ -f "$picture" ] || { echo "dos-demo: no picture file $picture" >&2; exit 1; }
  picture=$(realpath -- "$picture")
fi
cd "$(dirname "$0")/.."
picture=${picture:-$PWD/samples/fresh-flower.img}

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" > /dev/null
if [ ! -f build/dos/GETPIC.COM ]; then
  echo "dos-demo: build/dos has no DOS programs (see the DOS line of the CMake output)" >&2
  exit 1
fi

exec scripts/dos-show.sh build/dos "$picture"
