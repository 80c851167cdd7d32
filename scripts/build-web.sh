#!/usr/bin/env bash
# Builds the live page, build/web/vga13.html, with emscripten (a failure
# when emcc is not there).  JOBS=N builds N at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcc > /dev/null; then
  echo "build-web.sh: no emcc (Debian's emscripten package; scripts/setup.sh installs it)" >&2
  exit 1
fi
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "build-web.sh: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
cmake -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake -DCMAKE_BUILD_TYPE=Release -DVGA_WERROR=ON > /dev/null
cmake --build build/web -j "$jobs"
