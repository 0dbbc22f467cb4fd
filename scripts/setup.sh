#!/usr/bin/env bash
# Installs every Debian package the project needs (as root), only when something is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config g++ clang-14 libclang-rt-14-dev
  libbullet-dev libsqlite3-dev libsimdjson-dev
  libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core libimgui-dev libtinygltf-dev
  libcli11-dev libfmt-dev libcurl4-openssl-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri sqlite3 python3
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
