#!/usr/bin/env bash
# Builds a libFuzzer target with clang (address and undefined-behaviour sanitizers) and runs it
# for the given time: scripts/fuzz.sh decode|adapter SECONDS. `scripts/fuzz.sh build` only
# builds both; with VGA_FUZZ_BUILT=1 a run skips the build (for runs side by side).
# It starts from the seeds in fuzz/corpus/TARGET and keeps what it learns in
# build-fuzz/corpus/TARGET; an input that crashes, leaks or hangs is written to
# fuzz/regressions/TARGET/, which the ordinary tests replay, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
build_fuzzers() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGA_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
  cmake --build "$build" -j 4 --target decode_fuzzer adapter_fuzzer > /dev/null
}

target=${1:?usage: scripts/fuzz.sh decode|adapter|build [SECONDS]}
if [ "$target" = build ]; then
  build_fuzzers
  exit 0
fi
seconds=${2:?usage: scripts/fuzz.sh decode|adapter SECONDS}
case $target in
  decode) max_len=16384 ;;
  adapter) max_len=8192 ;;
  *) echo "fuzz.sh: unknown target '$target' (decode or adapter)" >&2; exit 2 ;;
esac
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a whole number above 0" >&2; exit 2; }

[ "${VGA_FUZZ_BUILT:-}" = 1 ] || build_fuzzers
mkdir -p "$build/corpus/$target" "fuzz/regressions/$target"
"$build/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=1024 \
  -max_len="$max_len" -print_final_stats=1 -artifact_prefix="fuzz/regressions/$target/" \
  "$build/corpus/$target" "fuzz/corpus/$target"
