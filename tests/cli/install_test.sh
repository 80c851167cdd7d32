#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a user would, with
# nothing of the build tree on PATH: the programs, vga img, the samples, the
# manual pages, the completions and the licences.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null

# Nothing installed may point back into the build tree.
for program in vga vga-img getpic getpic-blank EmberOut; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
  ! readelf -d "$prefix/bin/$program" | grep -i 'r\(un\)\?path' | grep -qF "$build" ||
    fail "bin/$program keeps a run path into $build"
  # The video libraries are the video module's alone, loaded when a video ending is named.
  ! readelf -d "$prefix/bin/$program" | grep -q 'NEEDED.*libav' ||
    fail "bin/$program maps the video libraries at every start"
done
[ -f "$prefix/lib/vga13/vga13-video.so" ] || fail "lib/vga13/vga13-video.so not installed"

clean_env=(env -i HOME="$prefix" PATH=/usr/bin:/bin VGA_NO_MONITOR=1)
sample=$prefix/share/vga13/samples/sunset.img
[ -f "$sample" ] || fail "sunset.img not in share/vga13/samples"

# The programs beside the installed vga are found though not on PATH.
"${clean_env[@]}" "$prefix/bin/vga" run --record "$prefix/show.txt" -- \
  getpic "$sample" 5 5 5 0 || fail "vga run -- getpic failed"
[ "$(wc -l < "$prefix/show.txt")" -ge 15 ] || fail "the recorded show is too short"

# vga img finds the converter beside vga, and a copy elsewhere finds it on PATH.
"${clean_env[@]}" "$prefix/bin/vga" img "$sample" "$prefix/a.png" || fail "vga img beside"
mkdir "$prefix/elsewhere"
cp "$prefix/bin/vga" "$prefix/elsewhere/vga"
env -i HOME="$prefix" PATH="$prefix/bin:/usr/bin:/bin" "$prefix/elsewhere/vga" \
  img "$sample" "$prefix/b.png" || fail "vga img through PATH"
if env -i HOME="$prefix" PATH=/usr/bin:/bin "$prefix/elsewhere/vga" img "$sample" "$prefix/c.png" \
  2> "$prefix/err"; then
  [ -x /usr/local/bin/vga-img ] || fail "vga img ran without any vga-img to find"
else
  grep -q '^vga img: cannot find vga-img' "$prefix/err" || fail "unclear message: $(cat "$prefix/err")"
fi

# Video endings load the video module from the install's libdir; a vga
# with none there says which module is missing, and records nothing.
"${clean_env[@]}" "$prefix/bin/vga" run --record "$prefix/show.mkv" -- getpic "$sample" 1 1 1 0 \
  2> "$prefix/err" || fail "a video recording failed: $(cat "$prefix/err")"
[ -s "$prefix/show.mkv" ] || fail "the video recording is empty"
mkdir -p "$prefix/no/module"
cp "$prefix/bin/vga" "$prefix/no/module/vga"
status=0
"${clean_env[@]}" "$prefix/no/module/vga" run --record "$prefix/lost.mkv" -- true 2> "$prefix/err" ||
  status=$?
[ "$status" = 1 ] || fail "a missing video module gave status $status"
grep -q "^vga run: cannot record .*lost.mkv: the video module .*/lib/vga13/vga13-video.so is not installed$" \
  "$prefix/err" || fail "unclear message without the video module: $(cat "$prefix/err")"
[ ! -e "$prefix/lost.mkv" ] || fail "a recording was left without the video module"
"${clean_env[@]}" "$prefix/no/module/vga" run --record "$prefix/fine.gif" -- true ||
  fail "a GIF recording failed without the video module"

# A program of the user's, built against the installed interface: by vga cc,
# by cc with pkg-config's flags (C and C++), and by CMake's find_package;
# each shows the same frames and says the same under vga run.
pc_file=$(find "$prefix" -name vga13.pc)
[ -n "$pc_file" ] || fail "vga13.pc not installed"
for header in pc.h types.h vga.h; do
  [ -f "$prefix/include/vga13/$header" ] || fail "include/vga13/$header not installed"
done
mkdir "$prefix/user"
cp "$(dirname "$0")/../support/bands.c" "$prefix/user/bands.c"
cp "$prefix/user/bands.c" "$prefix/user/bands.cpp"
in_user() { (cd "$prefix/user" && "${clean_env[@]}" PKG_CONFIG_PATH="$(dirname "$pc_file")" "$@"); }
in_user "$prefix/bin/vga" cc bands.c -o by-vga-cc || fail "vga cc from the installed prefix"
in_user sh -c 'cc -Wall -Wextra -Werror bands.c $(pkg-config --cflags --libs vga13) -o by-pkg-config' ||
  fail "cc with pkg-config's flags"
in_user sh -c 'c++ -Wall -Wextra -Werror bands.cpp $(pkg-config --cflags --libs vga13) -o by-pkg-config-cxx' ||
  fail "c++ with pkg-config's flags"
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(bands C)' \
  'find_package(vga13 1.0 REQUIRED)' 'add_executable(by-cmake bands.c)' \
  'target_link_libraries(by-cmake PRIVATE vga13::platform)' > "$prefix/user/CMakeLists.txt"
in_user cmake -S . -B cmake-build -DCMAKE_PREFIX_PATH="$prefix" > /dev/null || fail "find_package(vga13)"
in_user cmake --build cmake-build > /dev/null || fail "building with vga13::platform"
cp "$prefix/user/cmake-build/by-cmake" "$prefix/user/by-cmake"
for program in by-vga-cc by-pkg-config by-pkg-config-cxx by-cmake; do
  status=0
  in_user "$prefix/bin/vga" run --clock virtual --record "$program.txt" "./$program" 3 one \
    > "$prefix/user/$program.out" 2> /dev/null || status=$?
  [ "$status" -eq 1 ] || fail "$program: exit status $status, not 1"
  [ "$(cat "$prefix/user/$program.out")" = "[one] 1" ] || fail "$program said: $(cat "$prefix/user/$program.out")"
  cmp -s "$prefix/user/by-vga-cc.txt" "$prefix/user/$program.txt" || fail "$program shows other frames"
done
[ "$(wc -l < "$prefix/user/by-vga-cc.txt")" -eq 3 ] || fail "bands did not show its 3 frames"
if [ -d "$prefix/lib/vga13/dos" ]; then
  in_user "$prefix/bin/vga" cc --dos bands.c || fail "vga cc --dos from the installed prefix"
  [ -s "$prefix/user/bands.com" ] || fail "vga cc --dos wrote no bands.com"
fi
if [ -d "$prefix/share/vga13/web" ]; then
  in_user "$prefix/bin/vga" cc --web bands.c || fail "vga cc --web from the installed prefix"
  grep -q 'id="wasm-bands"' "$prefix/user/bands.html" || fail "bands.html does not hold bands"
fi

for page in vga vga-img getpic getpic-blank EmberOut; do
  [ -f "$prefix/share/man/man1/$page.1" ] || fail "man page $page.1 not installed"
done
MANPATH="$prefix/share/man" man -P cat getpic-blank 2> /dev/null | grep -q 'getpic-blank' ||
  fail "man getpic-blank does not show getpic's page"
# The manual's examples run as written from the installed pages.
example=$(MANPATH="$prefix/share/man" MANWIDTH=200 man -P cat getpic 2> /dev/null |
  grep -m1 -E '^ +vga run -- getpic ' | sed -E 's/^ +//')
[ -n "$example" ] || fail "getpic(1) has no vga run example"
(cd "$prefix" && "${clean_env[@]}" PATH="$prefix/bin:/usr/bin:/bin" bash -c "$example") ||
  fail "getpic(1)'s example fails: $example"

for file in bash-completion/completions/vga bash-completion/completions/vga-img \
  zsh/site-functions/_vga zsh/site-functions/_vga-img doc/vga13/LICENSE doc/vga13/examples/plasma.c \
  doc/vga13/LICENSE.vga-img doc/vga13/LICENSES.md doc/vga13/COPYING.GPL-2 doc/vga13/CHANGELOG.md; do
  [ -f "$prefix/share/$file" ] || fail "share/$file not installed"
done
# completes EXPECTED WORD...: what bash offers for the last word (in any
# order), in a
# folder holding su1.img and su2.img, with bash-completion's own functions
# loaded as an interactive bash has them
mkdir "$prefix/words"
touch "$prefix/words/su1.img" "$prefix/words/su2.img"
words() { tr ' ' '\n' <<< "$1" | sort | xargs; }
completes() {
  local expected got
  expected=$(words "$1")
  shift
  got=$(cd "$prefix/words" && bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}; _vga; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/vga" "$@" 2> /dev/null)
  got=$(words "$got")
  [ "$got" = "$expected" ] || fail "bash completion of '$*' offers '$got', not '$expected'"
}
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed"
completes "record reset" vga re
completes "virtual paced live" vga run --clock ""
completes "--scale" vga shot --s
completes "run record reset" vga help r
# After vga run's options the words are the command's: its completion, or file names.
completes "su1.img su2.img" vga run -- getpic su
completes "su1.img su2.img" vga run --clock paced --record x.gif getpic su
completes "record reset" vga run --record x.gif -- vga re
completes "--clock" vga run -- vga run --cl
# The same where the user meets it: Tab in an interactive bash.
shown=$("$(dirname "$0")/tab_complete.py" "$prefix/share/bash-completion/completions/vga" \
  "$prefix/words" "vga run -- getpic su")
grep -q 'su1\.img  *su2\.img' <<< "$shown" || fail "Tab after 'vga run -- getpic su' shows: $shown"
if command -v zsh > /dev/null; then
  zsh -n "$prefix/share/zsh/site-functions/_vga" || fail "zsh completion does not parse"
fi
echo "install test: ok"
