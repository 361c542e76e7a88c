#!/usr/bin/env bash
# Builds the evaluation fuzz target for libFuzzer (the fuzz preset: clang, address
# and undefined-behaviour sanitizers) and runs it from the committed seed corpus
# for a bounded time: 60 seconds, or the number of seconds given as the argument.
# New inputs go to build/fuzz/corpus; a difference leaves a crash-* file in
# build/fuzz. Every build replays fuzz/corpus as a test (evaluate_fuzz_corpus).
# The case-file reader's target then runs for a sixth of that time (at least 10
# seconds) from fuzz/case_file_corpus, replayed by every build as case_file_fuzz_corpus,
# and the model reader's for as long from fuzz/model_file_corpus (model_file_fuzz_corpus).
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
mkdir -p "${out}/case_file_corpus"
"${out}/gep_case_file_fuzz" -max_total_time="$(( seconds / 6 > 10 ? seconds / 6 : 10 ))" \
  -timeout=10 -print_final_stats=1 -artifact_prefix="${out}/case-file-" \
  "${out}/case_file_corpus" fuzz/case_file_corpus
mkdir -p "${out}/model_file_corpus"
"${out}/gep_model_file_fuzz" -max_total_time="$(( seconds / 6 > 10 ? seconds / 6 : 10 ))" \
  -timeout=10 -print_final_stats=1 -artifact_prefix="${out}/model-file-" \
  "${out}/model_file_corpus" fuzz/model_file_corpus
