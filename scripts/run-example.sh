#!/usr/bin/env bash
# Builds the library and runs an example host program (arguments are passed on to it). The
# first argument --mpc selects the constraint example, --modal the modal analysis, instead of the
# Poisson solve. OV_JOBS sets the number of parallel build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
example=ovexample
if [[ "${1:-}" == "--mpc" ]]; then
  example=ovmpcexample
  shift
elif [[ "${1:-}" == "--modal" ]]; then
  example=ovmodalexample
  shift
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "${OV_JOBS:-$(nproc)}"
"./build/release/examples/${example}" "$@"
