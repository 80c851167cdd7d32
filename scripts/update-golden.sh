#!/usr/bin/env bash
# Re-records the golden runs in tests/golden after an intended change to what
# the programs show.  Review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
"$bin/vga" run --record tests/golden/sunset-show.txt -- \
  sh -c '"$0/getpic" "$1" 70 140 70 0 && "$0/EmberOut" "$1" 300' "$bin" samples/sunset.img
"$bin/vga" run --record tests/golden/flower-blank-text.txt -- \
  sh -c '"$0/getpic-blank" "$1" 20 10 30 1' "$bin" samples/fresh-flower.img
# Video recordings of a shorter show, kept as checksums: every packet of the
# archive formats, every decoded frame of the shared ones.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ending in mkv avi mp4 webm; do
  "$bin/vga" run --clock virtual --record "$tmp/show.$ending" -- \
    sh -c '"$0/getpic" "$1" 10 20 10 0 && "$0/EmberOut" "$1" 300' "$bin" samples/sunset.img
  case $ending in
    mkv | avi) ffmpeg -v error -i "$tmp/show.$ending" -c copy -f framemd5 - \
      > "tests/golden/video/sunset-short.$ending.packets" ;;
    *) ffmpeg -v error -i "$tmp/show.$ending" -f framemd5 - \
      > "tests/golden/video/sunset-short.$ending.frames" ;;
  esac
done
