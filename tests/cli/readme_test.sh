#!/usr/bin/env bash
# Runs the shell examples of the README, of every page in docs/ and of
# bench/README.md as a user would after the set-up command: every block
# fenced as ```sh, in order, from the top of a copy of the tree whose build/
# is this build.  Each file runs in a shell of its own; the README sets up
# its shell itself, and the other files' examples start where the README's
# first block leaves a shell (build/bin on PATH, an out/ folder).  A block
# preceded by a line "<!-- not run by the README test: REASON -->" is left
# out.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What a fresh clone holds that the examples use, and the build.
clone=$work/clone
mkdir -p "$clone" "$work/home" "$work/runtime"
cp -r "$source_dir/samples" "$source_dir/examples" "$source_dir/README.md" "$source_dir/docs" "$clone/"
mkdir "$clone/bench"
cp "$source_dir/bench/README.md" "$clone/bench/"
ln -s "$build_dir" "$clone/build"

# One script a file: each block in a subshell-free sequence, announced on
# stderr with its file.
blocks() {  # FILE
  awk -v file="$1" '
    /^<!-- not run by the README test:/ { skip = 1; next }
    /^```sh$/ { inside = 1; n++; if (!skip) printf "echo \"== %s block %d\" >&2\n", file, n; next }
    /^```/ && inside { inside = 0; skip = 0; next }
    inside && !skip { print; next }
    NF && !inside { skip = 0 }
  ' "$clone/$1"
}

cd "$clone"
files=(README.md $(cd "$clone" && ls docs/*.md) bench/README.md)
for file in "${files[@]}"; do
  script=$work/$(echo "$file" | tr / _).sh
  if [ "$file" != README.md ]; then
    printf '%s\n' 'export PATH="$PWD/build/bin:$PATH"' 'mkdir -p out' > "$script"
  fi
  blocks "$file" >> "$script"
  if [ "$file" = README.md ] && ! grep -q '^echo "== README.md block' "$script"; then
    echo "readme test: no sh blocks found in README.md" >&2
    exit 1
  fi
  # No display and a home, runtime folder and adapter of the test's own, so
  # that nothing opens a window or touches the user's files.
  env -u DISPLAY -u WAYLAND_DISPLAY -u VGA_ADAPTER -u XDG_VIDEOS_DIR \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    timeout 300 bash -euo pipefail "$script" ||
    { echo "readme test: a block of $file failed (the last one announced)" >&2; exit 1; }
done
echo "readme test: every block of ${files[*]} ran"
