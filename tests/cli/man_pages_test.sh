#!/usr/bin/env bash
# Every built manual page renders with man, without a warning.
set -euo pipefail
folder=$1
status=0
for page in vga vga-img getpic EmberOut; do
  file=$folder/$page.1
  if ! text=$(MANWIDTH=80 man --warnings -l "$file" 2> "$folder/.warnings"); then
    echo "$page.1: man failed" >&2; status=1
  fi
  if [ -s "$folder/.warnings" ]; then
    echo "$page.1:" >&2; cat "$folder/.warnings" >&2; status=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS'; do
    grep -q "^$section" <<< "$text" || { echo "$page.1: no $section section" >&2; status=1; }
  done
done
rm -f "$folder/.warnings"
exit $status
