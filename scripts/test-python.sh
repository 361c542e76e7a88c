#!/usr/bin/env bash
# Installs the Python package into build/python-venv and runs its tests with
# pytest. The tests that compare with the command line run build/release-tests/gep-lab,
# which is built first if it is missing. Works from any directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${root}"
if [ ! -x build/release-tests/gep-lab ]; then
  cmake --preset release-tests
  cmake --build --preset release-tests --target gep-lab
fi
./scripts/install-python.sh build/python-venv
GEP_LAB="${root}/build/release-tests/gep-lab" build/python-venv/bin/python -m pytest -q python/tests "$@"
