#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer),
# each for SECONDS (default 10), after building them in build-sanitize/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: e.g. pathsrecord (all when none)
#
# MARQELO_FUZZ_RUNS=N also stops each target after N inputs; MARQELO_FUZZ_JOBS=N runs N targets
# at once (default 1). Each target starts from its seeds in fuzz/corpus/<target>/ and keeps
# what it learns in build-sanitize/fuzz/corpus/<target>/; an input that crashed, leaked,
# tripped a sanitizer or broke a property is written to build-sanitize/fuzz/findings/<target>/
# and its report to build-sanitize/fuzz/logs/<target>.log. A line per target says inputs,
# seconds, coverage and the result; the exit status is 1 when any target found something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
shift || true
runs="${MARQELO_FUZZ_RUNS:-}"
jobs="${MARQELO_FUZZ_JOBS:-1}"

bash "$root/scripts/checked-build.sh" marqelo_fuzzers > /dev/null
bin="$root/build-sanitize/bin/fuzz"
work="$root/build-sanitize/fuzz"
mkdir -p "$work/corpus" "$work/findings" "$work/logs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$bin"/fuzz_*; do
    targets+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

run_target() {
  local target="$1" program="$bin/fuzz_$1" log="$work/logs/$1.log"
  if [ ! -x "$program" ]; then
    echo "$target: no such fuzz target" >&2
    return 2
  fi
  mkdir -p "$work/corpus/$target" "$work/findings/$target"
  local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1
                 -artifact_prefix="$work/findings/$target/")
  [ -n "$runs" ] && options+=(-runs="$runs")
  [ -f "$root/fuzz/dict/$target.dict" ] && options+=(-dict="$root/fuzz/dict/$target.dict")
  local status=0 scratch
  # The scratch files of the readers that take a path live in a folder of the run's own.
  scratch="$(mktemp -d)"
  TMPDIR="$scratch" "$program" "${options[@]}" "$work/corpus/$target" "$root/fuzz/corpus/$target" > "$log" 2>&1 || status=$?
  rm -rf "$scratch"
  local inputs coverage speed took
  inputs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
  coverage="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    echo "$target: ${inputs:-?} inputs in ${took:-?} s (${speed:-?}/s), ${coverage:-no coverage}, no findings"
  else
    echo "$target: FOUND SOMETHING after ${inputs:-?} inputs, see $log and $work/findings/$target/"
    grep -m3 -E 'ERROR: |runtime error|^fuzz: ' "$log" | sed 's/^/    /' || true
  fi
  return "$status"
}

failed=0
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
