#!/usr/bin/env bash
# Installs what is missing through apt-get; the only script that does. With no
# option: what building the programs needs (a compiler, CMake, Ninja, SLEEF, the study
# tool's libraries and gnuplot). Each option adds what one kind of check needs:
#   --tests  GoogleTest, Google Benchmark, clang-format 14 (the format check), and numpy and
#            sympy for Debian's python3 (the tests run exported models with them)
#   --fuzz   clang and its libFuzzer runtime (scripts/fuzz.sh)
#   --slurm  the Slurm daemons and client, and munge (scripts/test-slurm.sh)
#   --python what building and testing the Python package needs: venv, pip, setuptools, wheel,
#            pybind11, numpy, pandas, scikit-learn, matplotlib and pytest for Debian's python3
# On a machine that has everything it does nothing.
set -euo pipefail
tests=0 fuzz=0 slurm=0 python=0
for argument in "$@"; do
  case "${argument}" in
    --tests) tests=1 ;;
    --fuzz) fuzz=1 ;;
    --slurm) slurm=1 ;;
    --python) python=1 ;;
    *) echo "usage: $0 [--tests] [--fuzz] [--slurm] [--python]" >&2; exit 2 ;;
  esac
done
missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v pkg-config >/dev/null || missing+=(pkg-config)
[ -e /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
[ -e /usr/include/fmt/format.h ] || missing+=(libfmt-dev)
[ -e /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -e /usr/include/tbb/tbb.h ] || missing+=(libtbb-dev)
[ -e /usr/include/boost/math/distributions/beta.hpp ] || missing+=(libboost-math-dev)
[ -e /usr/include/toml++/toml.h ] || missing+=(libtomlplusplus-dev)
[ -e /usr/include/muParser.h ] || missing+=(libmuparser-dev)
pkg-config --exists sleef 2>/dev/null || missing+=(libsleef-dev pkg-config)
[ -e /usr/include/eigen3/unsupported/Eigen/LevenbergMarquardt ] || missing+=(libeigen3-dev)
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
if [ "${tests}" -eq 1 ]; then
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  # The style is checked with this one version: another may format differently.
  command -v clang-format-14 >/dev/null || missing+=(clang-format-14)
  [ -e /usr/lib/python3/dist-packages/numpy/__init__.py ] || missing+=(python3-numpy)
  [ -e /usr/lib/python3/dist-packages/sympy/__init__.py ] || missing+=(python3-sympy)
fi
if [ "${fuzz}" -eq 1 ]; then
  command -v clang++ >/dev/null || missing+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-14-dev)
fi
if [ "${slurm}" -eq 1 ]; then
  missing_slurm=0
  for daemon in slurmctld slurmd sbatch munged; do
    command -v "${daemon}" >/dev/null || missing_slurm=1
  done
  [ "${missing_slurm}" -eq 0 ] || missing+=(slurmctld slurmd slurm-client munge)
fi
if [ "${python}" -eq 1 ]; then
  dist=/usr/lib/python3/dist-packages
  /usr/bin/python3 -c 'import ensurepip' 2>/dev/null || missing+=(python3-venv)
  [ -e "${dist}/pip/__init__.py" ] || missing+=(python3-pip)
  [ -e "${dist}/setuptools/__init__.py" ] || missing+=(python3-setuptools)
  [ -e "${dist}/wheel/__init__.py" ] || missing+=(python3-wheel)
  [ -e /usr/bin/python3-config ] || missing+=(python3-dev)
  [ -e /usr/include/pybind11/pybind11.h ] || missing+=(pybind11-dev)
  [ -e "${dist}/pybind11/__init__.py" ] || missing+=(python3-pybind11)
  [ -e "${dist}/numpy/__init__.py" ] || missing+=(python3-numpy)
  [ -e "${dist}/pandas/__init__.py" ] || missing+=(python3-pandas)
  [ -e "${dist}/sklearn/__init__.py" ] || missing+=(python3-sklearn)
  [ -e "${dist}/matplotlib/__init__.py" ] || missing+=(python3-matplotlib)
  [ -e "${dist}/pytest/__init__.py" ] || missing+=(python3-pytest)
fi
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  ${sudo} apt-get update
  DEBIAN_FRONTEND=noninteractive ${sudo} apt-get install -y --no-install-recommends "${missing[@]}"
fi
