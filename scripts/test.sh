#!/usr/bin/env bash
# Builds and runs every test: the developer build (warnings as errors, library
# assertions), under address and undefined-behaviour sanitizers, under the
# thread sanitizer, and the optimised build with the benchmarks compiled; then
# a bounded fuzzing run of the evaluator and a small study on a one-node Slurm
# cluster on localhost. Stops at the first failure. Works from any directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${root}"

# Configures, builds and tests one preset.
preset() {
  echo "== $1"
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1"
}

./scripts/install-deps.sh --tests
preset dev
preset asan
preset tsan
preset release-tests
./scripts/fuzz.sh 60
./scripts/test-slurm.sh build/release-tests
