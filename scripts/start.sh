#!/usr/bin/env bash
# Installs what the programs need when it is missing, builds gep and gep-lab
# (no tests, no benchmarks) and starts gep in the current directory, so the
# report file lands where you are. Arguments go to gep.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"${root}/scripts/install-deps.sh"
(cd "${root}" && cmake --preset release >/dev/null && cmake --build --preset release >&2)
exec "${root}/build/release/gep" "$@"
