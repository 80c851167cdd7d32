#!/usr/bin/env bash
# Records the demo into files that are easy to share: OUT_DIR/demo.html, the
# whole show as a web page that plays every frame, and OUT_DIR/demo.gif, its
# first second at 320x240 (a GIF of the whole show would be many times the
# page's size).  Prints each file's name and size.  Uses the vga of BIN
# (default build/bin, from the top of the tree); builds nothing.
# docs/demo.html and docs/demo.gif are `scripts/record-demo.sh docs
# samples/sunset.img`, run from the top of the tree.
#   scripts/record-demo.sh OUT_DIR [PICTURE.img]
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "Usage: scripts/record-demo.sh OUT_DIR [PICTURE.img]" >&2; exit 2; }
out=$1
picture=${2:-samples/sunset.img}
vga=${BIN:-build/bin}/vga
[ -f "$picture" ] || { echo "record-demo: no picture at $picture" >&2; exit 2; }
mkdir -p "$out"

# The picture reaches the show as an argument, never as part of its text.
whole='getpic "$0" 70 140 70 0 && EmberOut "$0" 300'
excerpt='getpic "$0" 10 35 0 0 && EmberOut "$0" 24'
"$vga" run --clock virtual --record "$out/demo.html" -- sh -c "$whole" "$picture"
"$vga" run --clock virtual --record "$out/demo.gif" --scale 1 -- sh -c "$excerpt" "$picture"
for file in "$out/demo.html" "$out/demo.gif"; do
  echo "$file: $(stat -c %s "$file" | awk '{ printf "%.2f MB", $1 / 1e6 }')"
done
