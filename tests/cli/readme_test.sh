#!/usr/bin/env bash
# Runs the README's shell examples as a user would after the set-up command:
# every block fenced as ```sh, in order, from the top of a copy of the tree
# whose build/ is this build.  A block preceded by a line
# "<!-- not run by the README test: REASON -->" is left out.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What a fresh clone holds that the examples use, and the build.
clone=$work/clone
mkdir -p "$clone" "$work/home" "$work/runtime"
cp -r "$source_dir/samples" "$source_dir/README.md" "$clone/"
ln -s "$build_dir" "$clone/build"

# One script: each block in a subshell-free sequence, announced on stderr.
awk '
  /^<!-- not run by the README test:/ { skip = 1; next }
  /^```sh$/ { inside = 1; n++; if (!skip) printf "echo \"== README block %d\" >&2\n", n; next }
  /^```/ && inside { inside = 0; skip = 0; next }
  inside && !skip { print; next }
  NF && !inside { skip = 0 }
' "$clone/README.md" > "$work/blocks.sh"
[ -s "$work/blocks.sh" ] || { echo "readme test: no sh blocks found" >&2; exit 1; }

# No display and a home, runtime folder and adapter of the test's own, so
# that nothing opens a window or touches the user's files.
cd "$clone"
env -u DISPLAY -u WAYLAND_DISPLAY -u VGA_ADAPTER -u XDG_VIDEOS_DIR \
  HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  timeout 300 bash -euo pipefail "$work/blocks.sh"
echo "readme test: every block ran"
