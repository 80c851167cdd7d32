#!/usr/bin/env bash
# Sets up, builds with warnings as errors, runs every test, then runs them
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

echo "== formatting"
scripts/format.sh --check
echo "== build and test"
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizers (address, undefined)"
build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVGA_SANITIZE=ON
