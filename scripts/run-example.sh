#!/usr/bin/env bash
# Builds the library and runs an example host program (arguments are passed on to it). The
# first argument --mpc selects the constraint example instead of the Poisson solve.
set -euo pipefail
cd "$(dirname "$0")/.."
example=ovexample
if [[ "${1:-}" == "--mpc" ]]; then
  example=ovmpcexample
  shift
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
"./build/release/examples/${example}" "$@"
