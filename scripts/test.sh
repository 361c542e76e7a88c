#!/usr/bin/env bash
# Builds and runs every test in the developer build (warnings as errors,
# library assertions), under address and undefined-behaviour sanitizers, and
# under the thread sanitizer, then runs a small study on a one-node Slurm
# cluster on localhost. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/install-deps.sh"
for preset in dev asan tsan; do
  echo "== ${preset}"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
cmake --build --preset dev --target gep-lab && ./scripts/test-slurm.sh build/dev
