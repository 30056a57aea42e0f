#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on, library instrumented for coverage) and runs every target for the
# given number of seconds (default 60), at most four at once with one job each. Each target starts
# from its checked-in corpus (tests/fuzz/corpus/<target>, read only) and grows a working corpus in
# build/fuzz/work/<target>/corpus; a finding is written there as crash-*, leak-* or timeout-*.
#
#   bash scripts/fuzz.sh [seconds] [target ...]     # targets: sparse dense precond solve (default all)
#   OV_FUZZ_STRICT_VERDICT=1 bash scripts/fuzz.sh 600   # also report "converged" verdicts whose
#                                                       # true residual is far above the tolerance
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=(sparse dense precond solve)
if [ $# -gt 0 ]; then targets=("$@"); fi
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOV_FUZZ=ON -DOV_SANITIZE=ON -DOV_BUILD_BENCH=OFF -DOV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "${OV_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export OMP_NUM_THREADS=1 OMP_WAIT_POLICY=passive
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
pids=()
for t in "${targets[@]}"; do
  work="$build/work/$t"
  mkdir -p "$work/corpus"
  (
    cd "$work"
    # A generous per-input timeout: on a loaded shared machine a process can stall for seconds.
    "../../tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=./ corpus "../../../../tests/fuzz/corpus/$t" > fuzz.log 2>&1
  ) &
  pids+=($!)
  if [ ${#pids[@]} -ge 4 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done

for t in "${targets[@]}"; do
  log="$build/work/$t/fuzz.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  if grep -q -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|fuzz finding|deadly signal' "$log"; then
    echo "fuzz $t: FINDING after $runs executions (see $log)"
    status=1
  else
    echo "fuzz $t: $runs executions, no finding"
  fi
done
exit $status
