#!/usr/bin/env bash
# Installs the dependencies and builds into build/ (programs in build/bin, the installation
# medium in build/medium):
#   build.sh            everything, tests and benchmarks included
#   build.sh TARGET...  only those targets and what they need (run-demo.sh builds marqelo-run)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja
if [ "$#" -gt 0 ]; then
  cmake --build "$root/build" --target "$@"
else
  cmake --build "$root/build"
fi
