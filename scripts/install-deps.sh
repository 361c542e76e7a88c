#!/usr/bin/env bash
# Installs what is missing through apt-get. With no option: what building the
# programs needs (a compiler, CMake, Ninja, and the study tool's libraries and
# gnuplot). With --tests: also GoogleTest and Google Benchmark. On a machine
# that has everything it does nothing.
set -euo pipefail
tests=0
for argument in "$@"; do
  case "${argument}" in
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done
missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
[ -e /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
[ -e /usr/include/fmt/format.h ] || missing+=(libfmt-dev)
[ -e /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -e /usr/include/tbb/tbb.h ] || missing+=(libtbb-dev)
[ -e /usr/include/boost/math/distributions/beta.hpp ] || missing+=(libboost-math-dev)
[ -e /usr/include/toml++/toml.h ] || missing+=(libtomlplusplus-dev)
[ -e /usr/include/muParser.h ] || missing+=(libmuparser-dev)
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
if [ "${tests}" -eq 1 ]; then
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
fi
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  ${sudo} apt-get update
  DEBIAN_FRONTEND=noninteractive ${sudo} apt-get install -y --no-install-recommends "${missing[@]}"
fi
