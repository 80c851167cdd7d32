#!/usr/bin/env bash
# Each zone includes only the zones below it. Project headers are named from
# the top of the tree ("adapter/frame.h"); the programs' own interface
# (types.h, vga.h, pc.h) stays bare because each machine's platform supplies
# its own. Fails on any include a zone may not use.
set -euo pipefail
cd "$(dirname "$0")/.."

# zone (longest match wins) -> the project folders it may include.  The
# floors, bottom up: the adapter; the libraries (lib/); the platform; the
# front ends.
declare -A allowed=(
  [adapter]="adapter"
  [lib/process]="lib/process"
  [lib/pool]="lib/pool"
  [lib/files]="lib/files"
  [lib/targets]="lib/targets adapter"
  [lib/digest]="lib/digest adapter"
  [lib/png]="lib/png lib/files adapter"
  [lib/render]="lib/render lib/png lib/files adapter"
  [lib/convert]="lib/convert lib/files"
  [platform]="platform adapter lib/process"
  [platform/web]="platform adapter"
  [platform/lanes]="platform/lanes programs/emberout"
  [frontends/web]="frontends/web lib/pool lib/render lib/digest adapter"
  [frontends/video]="frontends/video frontends/recorder lib/pool lib/targets lib/render lib/files adapter"
  [frontends/recorder]="frontends/recorder frontends/web lib/pool lib/targets lib/png lib/digest lib/render lib/files lib/process adapter"
  [frontends/monitor]="frontends/monitor lib/render lib/process platform adapter"
  [frontends/live]="frontends/live frontends/recorder frontends/web lib/convert lib/digest lib/render platform adapter"
)
# Only the window may include SDL.
sdl_zone=frontends/monitor
program_system='^(stdio|stdlib|string|errno|stddef|limits)\.h$'

zone_of() {
  local file=$1 best=
  for z in "${!allowed[@]}"; do
    [[ $file == "$z"/* && ${#z} -gt ${#best} ]] && best=$z
  done
  printf '%s' "$best"
}

# Each #include of FILE as written: <name> or "name".
includes_of() { sed -nE 's/^#[[:space:]]*include[[:space:]]*([<"][^>"]+[>"]).*/\1/p' "$1"; }

status=0
fail() { echo "$1: includes $2, which $3 may not use"; status=1; }

# The programs and the examples: their own folder, include/, pc.h and a few
# C headers.
while IFS= read -r file; do
  dir=$(dirname "$file")
  while IFS= read -r name; do
    if [[ $name == '<'* ]]; then
      name=${name:1:-1}
      [[ $name =~ $program_system ]] || fail "$file" "$name" "a program"
    else
      name=${name:1:-1}
      [[ -e $dir/$name || -e include/$name || $name == pc.h ]] || fail "$file" "$name" "a program"
    fi
  done < <(includes_of "$file")
done < <(git ls-files 'programs/*.c' 'programs/*.cpp' 'programs/*.h' 'examples/*.c' 'examples/*.h')

# Every other zone: project headers only from the zones below it.
while IFS= read -r file; do
  zone=$(zone_of "$file")
  [ -n "$zone" ] || continue
  while IFS= read -r name; do
    case $name in
      '<SDL'*) [[ $zone == "$sdl_zone" ]] || fail "$file" "${name:1:-1}" "$zone" ;;
      '"'*)
        name=${name:1:-1}
        [[ $name == */* ]] || continue # the programs' interface, or a generated header
        ok=
        for z in ${allowed[$zone]}; do [[ $name == "$z"/* ]] && ok=1; done
        [ -n "$ok" ] || fail "$file" "$name" "$zone"
        ;;
    esac
  done < <(includes_of "$file")
done < <(git ls-files '*.c' '*.cpp' '*.h' ':!programs' ':!tests' ':!bench' ':!fuzz' ':!tools')
exit $status
