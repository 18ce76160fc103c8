#!/usr/bin/env bash
# Configures the checked build in build-sanitize/ (clang; AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer's coverage in every target) and builds the targets named, e.g.
# marqelo_logic_tests (the tests that need no widgets) or marqelo_fuzzers (the fuzz targets).
# The ordinary build in build/ stays g++. Uses ccache when it is installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-sanitize"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMARQELO_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$build" --target "$@"
