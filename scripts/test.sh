#!/usr/bin/env bash
# Builds the library and its tests twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every suite with CTest in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DOV_BUILD_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

export OMP_WAIT_POLICY=passive
run_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
# detect_leaks stays on: the memory tests rely on LeakSanitizer.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_SANITIZE=ON -DOV_BUILD_BENCH=OFF
