#!/usr/bin/env bash
# Builds the evaluation fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) and runs it from the committed seed corpus for
# a bounded time: 60 seconds, or the number of seconds given as the argument.
# New inputs go to build/fuzz/corpus; a difference leaves a crash-* file there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
missing=()
command -v clang++ >/dev/null || missing+=(clang)
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
  missing+=(libclang-rt-14-dev)
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  ${sudo} apt-get update
  DEBIAN_FRONTEND=noninteractive ${sudo} apt-get install -y --no-install-recommends "${missing[@]}"
fi
out=build/fuzz
mkdir -p "${out}/corpus"
clang++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -Isrc -Itests \
  fuzz/evaluate_fuzz.cpp src/expression/grid.cpp src/expression/evaluate.cpp \
  src/selection/fitness.cpp src/genome/buffer.cpp src/genome/fitness_case.cpp \
  src/experiment/resolve.cpp tests/support/reference_grid.cpp \
  -o "${out}/evaluate_fuzz"
"${out}/evaluate_fuzz" -max_total_time="${seconds}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="${out}/" "${out}/corpus" fuzz/corpus
