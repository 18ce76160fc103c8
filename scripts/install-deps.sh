#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Marqelo needs.
# Safe to run again; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-image-formats-plugins
  qt6-translations-l10n
  libgl-dev libsodium-dev libsqlite3-dev libpq-dev postgresql postgresql-contrib libssl-dev sqlite3
  xvfb xauth x11-utils imagemagick xdg-utils libxcb1-dev
  fonts-dejavu-core fonts-noto-core tzdata
  libzip-dev catdoc antiword libcsv-dev
  libtesseract-dev libleptonica-dev libicu-dev tesseract-ocr tesseract-ocr-ara tesseract-ocr-eng
  tesseract-ocr-script-arab tesseract-ocr-osd
  libhunspell-dev hunspell-ar
  libvips-dev libvips-tools libmagick++-6.q16-dev liblcms2-dev libtiff-dev
  qt6-webengine-dev libqt6webenginecore6-bin
  libsane-dev sane-utils
  clang libclang-rt-14-dev ccache
  desktop-file-utils appstream shared-mime-info libglib2.0-bin librsvg2-bin lintian debootstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# On a fresh machine another package run (automatic updates) may hold the package locks for
# a while. apt-get install waits for the dpkg lock by itself (DPkg::Lock::Timeout); apt-get
# update does not wait for the lock of the package lists, so it is tried again until the
# same time is up. Any other failure ends the script at once.
lock_wait="${MARQELO_APT_LOCK_WAIT:-1800}"
apt=($SUDO apt-get -o "DPkg::Lock::Timeout=$lock_wait")

update_lists() {
  local deadline=$((SECONDS + lock_wait)) log
  log="$(mktemp)"
  trap 'rm -f "$log"' RETURN
  until "${apt[@]}" update 2>"$log"; do
    cat "$log" >&2
    if ! grep -qiE 'could not get lock|unable to lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    echo "Another package manager run holds the package lists; waiting for it..." >&2
    sleep 5
  done
  cat "$log" >&2
}

update_lists
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
