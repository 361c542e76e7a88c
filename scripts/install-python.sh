#!/usr/bin/env bash
# Installs the Python package gep into a virtual environment that sees Debian's numpy,
# pandas and scikit-learn: VENV (default .venv in the repository) is made with Debian's
# python3 if it does not exist, and the package is built there (CMake, pybind11) and
# installed with no network. Works from any directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${1:-}" in
  -h | --help) echo "usage: $0 [VENV]   (default: ${root}/.venv)"; exit 0 ;;
esac
[ "$#" -le 1 ] || { echo "usage: $0 [VENV]" >&2; exit 2; }
venv="${1:-${root}/.venv}"
"${root}/scripts/install-deps.sh" --python
# Debian's interpreter, whatever else comes first on PATH: the packages are its.
[ -x "${venv}/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "${venv}"
"${venv}/bin/pip" install --no-build-isolation --no-index --quiet "${root}/python"
echo "gep $("${venv}/bin/python" -c 'import gep; print(gep.__version__)') is installed in ${venv}"
