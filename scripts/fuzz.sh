#!/usr/bin/env bash
# Builds the evaluation fuzz target for libFuzzer (the fuzz preset: clang, address
# and undefined-behaviour sanitizers) and runs it from the committed seed corpus
# for a bounded time: 60 seconds, or the number of seconds given as the argument.
# New inputs go to build/fuzz/corpus; a difference leaves a crash-* file in
# build/fuzz. Every build replays fuzz/corpus as a test (evaluate_fuzz_corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[[ ${seconds} =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
./scripts/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=build/fuzz
mkdir -p "${out}/corpus"
"${out}/gep_evaluate_fuzz" -max_total_time="${seconds}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="${out}/" "${out}/corpus" fuzz/corpus
