#!/usr/bin/env bash
# Builds the library and its tests twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every suite with CTest in both builds.
# The plain build is then installed into a temporary prefix and used by the consumer host three
# ways (tests/consumer/check.sh). OV_JOBS sets the number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
export OV_JOBS=${OV_JOBS:-$(nproc)}

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DOV_BUILD_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$OV_JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$OV_JOBS" --timeout 900)
}

export OMP_WAIT_POLICY=passive
# Warnings are errors in the plain build; the sanitizers make g++ report false "may be used
# uninitialized" warnings (inside libstdc++'s <regex>, for one), so there they stay warnings.
run_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_WERROR=ON
bash tests/consumer/check.sh build/test
# detect_leaks stays on: the memory tests rely on LeakSanitizer.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_SANITIZE=ON -DOV_BUILD_BENCH=OFF -DOV_WERROR=OFF
