#!/usr/bin/env bash
# docs/demo.html and docs/demo.gif are what scripts/record-demo.sh writes
# with this build: the GIF byte for byte, the page but for its recording
# date.  After a change to what they show: scripts/record-demo.sh docs
# samples/sunset.img, from the top of the tree.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
BIN=$build_dir/bin scripts/record-demo.sh "$work" samples/sunset.img > /dev/null 2>&1 ||
  { echo "demo files test: scripts/record-demo.sh failed" >&2; exit 1; }
undated() { sed 's|<span id="date">[^<]*</span>|<span id="date"></span>|' "$1"; }
status=0
cmp -s docs/demo.gif "$work/demo.gif" ||
  { echo "docs/demo.gif differs from what this build records" >&2; status=1; }
cmp -s <(undated docs/demo.html) <(undated "$work/demo.html") ||
  { echo "docs/demo.html differs from what this build records (dates aside)" >&2; status=1; }
[ $status -eq 0 ] || echo "to renew them: scripts/record-demo.sh docs samples/sunset.img" >&2
exit $status
