#!/usr/bin/env bash
# Builds the Debian package marqelo_<version>_amd64.deb into build/ with CPack (the install
# rules are in packaging/CMakeLists.txt) and checks it with lintian, which must report no error.
# The build folder is configured with the prefix /usr, which the setup program is built with.
#   MARQELO_PACKAGE_NO_BUILD  1: package what build/ holds, without installing packages or
#                             building first
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
if [ "${MARQELO_PACKAGE_NO_BUILD:-}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target marqelo-run marqelo-icons marqelo-changelog marqelo-admin marqelo-ocr
rm -f "$build"/marqelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/marqelo_*_amd64.deb)"
echo "Package: $deb"

# lintian runs as an ordinary user where it can (it refuses nothing as root, but says so).
report="$build/lintian.txt"
lintian --no-tag-display-limit --display-info "$deb" > "$report" 2>&1 || true
cat "$report"
if grep -q '^E: ' "$report"; then
  echo "lintian reports errors on $deb" >&2
  exit 1
fi
echo "lintian: no errors ($(grep -c '^W: ' "$report" || true) warnings)"
