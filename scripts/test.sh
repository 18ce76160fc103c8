#!/usr/bin/env bash
# The test command: installs dependencies, builds, and runs every test with ctest
# (widget tests run on Qt's offscreen platform); then the logic tests once more in the
# sanitizer build (scripts/sanitize.sh) and every fuzz target for a few seconds
# (scripts/fuzz.sh). MARQELO_SKIP_SANITIZERS=1 leaves out those two.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2
if [ "${MARQELO_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "MARQELO_SKIP_SANITIZERS=1: the sanitizer build of the logic tests and the short fuzz run are left out."
  exit 0
fi
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/fuzz.sh" 3
