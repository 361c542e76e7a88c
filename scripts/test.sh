#!/usr/bin/env bash
# Builds and runs every test in the developer build (warnings as errors,
# library assertions), under address and undefined-behaviour sanitizers, and
# under the thread sanitizer. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/install-deps.sh"
for preset in dev asan tsan; do
  echo "== ${preset}"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
"$(dirname "$0")/fuzz.sh" 60
