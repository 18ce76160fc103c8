#!/usr/bin/env bash
# The test command: installs dependencies, builds, and runs every test with ctest
# (widget tests run on Qt's offscreen platform); then the logic tests once more in the
# sanitizer build (scripts/sanitize.sh) and every fuzz target for a few seconds
# (scripts/fuzz.sh). MARQELO_SKIP_SANITIZERS=1 leaves out those two. Before them the Debian
# package is built and tried on a clean Debian 12 (scripts/test-package.sh);
# MARQELO_SKIP_PACKAGE=1 leaves that out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2
# The Debian package, installed into a clean Debian 12 root and started there.
if [ "${MARQELO_SKIP_PACKAGE:-0}" = 1 ]; then
  echo "MARQELO_SKIP_PACKAGE=1: the package and its test on a clean Debian 12 are left out."
else
  MARQELO_PACKAGE_NO_BUILD=1 bash "$root/scripts/package.sh"
  MARQELO_PACKAGE_NO_BUILD=1 bash "$root/scripts/test-package.sh"
fi
if [ "${MARQELO_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "MARQELO_SKIP_SANITIZERS=1: the sanitizer build of the logic tests and the short fuzz run are left out."
  exit 0
fi
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/fuzz.sh" 3
