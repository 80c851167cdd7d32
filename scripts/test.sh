#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test, fuzzes the
# converter and the adapter file for a minute each, then runs the tests
# again under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# JOBS=N builds and tests N at a time (default: every core).
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DVGA_WERROR=ON "$@" > /dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

# The live page, when emscripten is there: its browser test runs in the build below.
web_page=() web_kit=()
if command -v emcc > /dev/null; then
  echo "== web page"
  JOBS=$jobs scripts/build-web.sh
  web_page=(-DVGA_WEB_PAGE="$PWD/build/web/vga13.html")
  web_kit=(-DVGA_WEB_KIT="$PWD/build/web/kit")
else
  echo "== web page skipped: no emcc (Debian's emscripten package)"
fi
echo "== formatting"
scripts/format.sh --check
echo "== build and test"
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${web_page[@]}"
echo "== fuzzing (60 s each, side by side)"
scripts/fuzz.sh build
VGA_FUZZ_BUILT=1 scripts/fuzz.sh decode 60 > build-fuzz/decode.log 2>&1 &
decode_pid=$!
VGA_FUZZ_BUILT=1 scripts/fuzz.sh adapter 60 > build-fuzz/adapter.log 2>&1 &
adapter_pid=$!
fuzz_status=0
fuzz_result() {
  local target=$1 pid=$2
  if wait "$pid"; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "build-fuzz/$target.log" |
      sed "s/^/$target: /"
  else
    echo "fuzzing $target found a fault (the input is in fuzz/regressions/$target/):" >&2
    tail -40 "build-fuzz/$target.log" >&2
    fuzz_status=1
  fi
}
fuzz_result decode "$decode_pid"
fuzz_result adapter "$adapter_pid"
[ "$fuzz_status" -eq 0 ] || exit 1
echo "== sanitizers (address, undefined)"
build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVGA_SANITIZE=ON "${web_kit[@]}"
