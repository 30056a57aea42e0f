#!/usr/bin/env bash
# Builds the library and runs the example host program (arguments are passed on to it).
# OV_JOBS sets the number of parallel build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "${OV_JOBS:-$(nproc)}"
./build/release/examples/ovexample "$@"
