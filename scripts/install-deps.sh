#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Marqelo needs.
# Safe to run again; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-image-formats-plugins
  libgl-dev libsodium-dev libsqlite3-dev
  xvfb xauth x11-utils imagemagick xdg-utils
  fonts-dejavu-core fonts-noto-core tzdata
  libzip-dev catdoc antiword
  libvips-dev libvips-tools libmagick++-6.q16-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
