#!/usr/bin/env bash
# With no argument, runs everything CI runs: the format check, then the
# workflow (configure, build, test) of the developer build (warnings as errors,
# library assertions), of the build under address and undefined-behaviour
# sanitizers, under the thread sanitizer, and of the optimised build with the
# benchmarks compiled; then the Python package's tests, a bounded fuzzing run of
# the evaluator and a small study on a one-node Slurm cluster on localhost. With
# a preset's name, runs only that preset's workflow, for a quick loop. Stops at
# the first failure.
# Works from any directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${root}"
presets=(dev asan tsan release-tests release)

usage() {
  echo "usage: $0 [PRESET]   PRESET: ${presets[*]}"
  echo "  with no preset: the format check, the workflows of dev, asan, tsan and"
  echo "  release-tests, the Python package's tests, a 60-second fuzzing run and the"
  echo "  one-node Slurm study"
}

workflow() {
  echo "== $1"
  cmake --workflow --preset "$1"
}

case "${1:-}" in -h | --help) usage; exit 0 ;; esac
[ "$#" -le 1 ] || { usage >&2; exit 2; }
if [ "$#" -eq 1 ]; then
  known=0
  for preset in "${presets[@]}"; do if [ "$1" = "${preset}" ]; then known=1; fi; done
  [ "${known}" -eq 1 ] || { usage >&2; exit 2; }
  if [ "$1" = release ]; then ./scripts/install-deps.sh; else ./scripts/install-deps.sh --tests; fi
  workflow "$1"
  exit 0
fi

./scripts/install-deps.sh --tests
./scripts/format.sh --check
workflow dev
workflow asan
workflow tsan
workflow release-tests
./scripts/test-python.sh
./scripts/fuzz.sh 60
./scripts/test-slurm.sh build/release-tests
