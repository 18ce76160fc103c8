#!/usr/bin/env bash
# The README's run command: it builds only what running needs, and without a display it lays
# out the demo, says why Marqelo was not started and how to reach it, and ends with the demo
# login standing out. Usage: tst_rundemo.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build_dir="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

# What the run command builds: the programs and the medium, no test and no benchmark.
commands="$(ninja -C "$build_dir" -t commands marqelo-run)"
if grep -q -e "/tests/" -e "/bench/" -e "tst_" <<<"$commands"; then
  fail "marqelo-run builds tests or benchmarks: $(grep -m1 -e /tests/ -e /bench/ -e tst_ <<<"$commands")"
fi
for program in bin/marqelo bin/marqelo-setup bin/marqelo-decode bin/marqelo-admin bin/wrindo bin/movrel bin/textpad \
               bin/marqelo-browser.so bin/marqelo-ocr-engine.so bin/marqelo-demo-basket; do
  grep -q -- "-o $program\b\|$program " <<<"$commands" || fail "marqelo-run does not build $program"
done
grep -q "marqelo-mkmedium" <<<"$commands" || fail "marqelo-run does not write the installation medium"

# No display: the demo is laid out, the program is not started, and the login comes last.
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
status=0
output="$(cd "$source_dir" && env -u DISPLAY -u WAYLAND_DISPLAY MARQELO_DEMO_NO_BUILD=1 \
  MARQELO_DEMO_DIR="$demo/install" MARQELO_DEMO_PASSWORD="Pw-4711-demo" bash scripts/run-demo.sh 2>&1)" \
  || status=$?
[ "$status" = 2 ] || fail "exit status $status without a display (expected 2): $output"
[ -f "$demo/install/DataBase/SUS.db" ] || fail "no demo installation in $demo/install"
grep -q "No display found" <<<"$output" || fail "no word about the missing display: $output"
grep -q "MARQELO_DEMO_HEADLESS=1" <<<"$output" || fail "no advice on the invisible screen: $output"
grep -q "ssh -X" <<<"$output" || fail "no advice on reaching a display: $output"
last="$(grep -v '^\s*$' <<<"$output" | tail -n 3)"
grep -q "Pw-4711-demo" <<<"$last" || fail "the password is not in the last lines: $last"
[ "$(head -n 1 <<<"$last" | tr -d '=')" = "" ] || fail "the login is not framed: $last"
echo "PASS"
