#!/usr/bin/env bash
# The sanitizer build of the logic libraries and their tests: builds, in build-sanitize/ with
# clang, every library and every test that needs no widgets with AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer, and runs those tests (label "logic") with ctest.
# Any report of a sanitizer fails its test. The ordinary build (build/, g++) is not touched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/checked-build.sh" marqelo_logic_tests
ctest --test-dir "$root/build-sanitize" -L logic --output-on-failure -j2
