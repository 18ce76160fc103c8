#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (programs in build/bin,
# the installation medium in build/medium).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja
cmake --build "$root/build"
