#!/usr/bin/env bash
# Installs every Debian package the game, its tests, benchmarks and screenshots
# need. Safe to run again: apt skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  libbox2d-dev libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libglm-dev libstb-dev
  libtweeny-dev libcli11-dev libssl-dev
  dpkg-dev lintian appstream desktop-file-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  xvfb xauth xdotool imagemagick sox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
