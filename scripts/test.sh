#!/usr/bin/env bash
# The test command: installs dependencies, builds, and runs every test with ctest
# (widget tests run on Qt's offscreen platform).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2
