#!/usr/bin/env bash
# Installs every package the build, the tests and the run script need on a
# fresh Debian 12 machine. Safe to run again: apt-get skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libgcrypt20-dev libgcrypt-mingw-w64-dev
  zlib1g-dev libz-mingw-w64-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format
  googletest libgtest-dev libbenchmark-dev
  python3 python3-cryptography python3-fonttools zip
  wine wine64 xvfb xdotool xcompmgr imagemagick fonts-wqy-microhei x11-utils
  mpv
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
