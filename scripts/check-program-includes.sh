#!/usr/bin/env bash
# The programs reach the machine only through their own headers and the C
# library: this fails on any other #include under programs/.
set -euo pipefail
cd "$(dirname "$0")/.."
allowed_system='^(stdio|stdlib|string|errno|stddef|limits)\.h$'
status=0
while IFS= read -r file; do
  dir=$(dirname "$file")
  while IFS= read -r line; do
    name=$(sed -E 's/^#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<< "$line")
    if [[ $line == *'<'* ]]; then
      [[ $name =~ $allowed_system ]] && continue
    else
      [[ -e $dir/$name || -e include/$name || $name == pc.h ]] && continue
    fi
    echo "$file: includes $name, which a program may not use"
    status=1
  done < <(grep -E '^#[[:space:]]*include' "$file")
done < <(find programs -name '*.c' -o -name '*.cpp' -o -name '*.h')
exit $status
