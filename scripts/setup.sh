#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Does nothing when all of them are there; uses sudo when not root.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libssl-dev libcli11-dev
  libsdl2-dev libgif-dev libimagequant-dev libstb-dev libvips-dev
  clang-14 libclang-rt-14-dev
  dosbox
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  ffmpeg xvfb xauth x11-apps x11-utils imagemagick
  chromium chromium-driver python3-selenium
  emscripten esbuild
  scdoc man-db bash-completion
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
