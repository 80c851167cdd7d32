#!/usr/bin/env bash
# The README's "Building by hand" list names the packages scripts/setup.sh
# installs, no more and no fewer.
set -euo pipefail
source_dir=$1

# setup.sh: the words of its packages=( ... ) list.
setup=$(awk '/^packages=\(/ { inside = 1; next } inside && /^\)/ { exit } inside' \
  "$source_dir/scripts/setup.sh" | tr -s ' \t' '\n' | grep -v '^$' | sort)
# README: the words after "apt-get install", over its continued lines.
readme=$(awk '/apt-get install/ { inside = 1; sub(/.*apt-get install/, "") }
  inside { line = $0; more = sub(/\\$/, "", line); print line; if (!more) exit }' \
  "$source_dir/README.md" | tr -s ' \t' '\n' | grep -v '^$' | sort)

[ -n "$setup" ] || { echo "package list test: no packages=( ) list in scripts/setup.sh" >&2; exit 1; }
[ -n "$readme" ] || { echo "package list test: no apt-get install line in README.md" >&2; exit 1; }
if [ "$setup" != "$readme" ]; then
  echo "package list test: README.md and scripts/setup.sh name different packages" >&2
  echo "only in scripts/setup.sh: $(comm -23 <(echo "$setup") <(echo "$readme") | xargs)" >&2
  echo "only in README.md: $(comm -13 <(echo "$setup") <(echo "$readme") | xargs)" >&2
  exit 1
fi
echo "package list test: $(echo "$setup" | wc -l) packages, the same in both"
