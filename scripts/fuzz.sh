#!/usr/bin/env bash
# Builds the fuzz targets for libFuzzer (the fuzz preset: clang, address and
# undefined-behaviour sanitizers) and runs each from its committed seed corpus
# for a bounded time. The evaluation's target runs for 60 seconds, or the number
# of seconds given as the argument, from fuzz/corpus; the targets of the readers
# of outside input (case files, model files, experiment files and --set, target
# formulas, result lines, reports, decode's chromosomes) share a third of that
# time (at least 3 seconds each), each from fuzz/NAME_corpus. New inputs go to
# build/fuzz/NAME_corpus; a fault leaves a NAME-crash-* file in build/fuzz.
# Every build replays each committed corpus as a test (NAME_fuzz_corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[[ ${seconds} =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
seconds=$((10#${seconds}))
readers=(case_file model_file experiment target_formula result_line report decode)
./scripts/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=build/fuzz

# fuzz NAME SECONDS CORPUS: runs gep_NAME_fuzz for SECONDS from CORPUS.
fuzz() {
  mkdir -p "${out}/$1_corpus"
  "${out}/gep_$1_fuzz" -max_total_time="$2" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="${out}/$1-" "${out}/$1_corpus" "$3"
}

fuzz evaluate "${seconds}" fuzz/corpus
share=$(( seconds / 3 / ${#readers[@]} ))
(( share >= 3 )) || share=3
for name in "${readers[@]}"; do
  fuzz "${name}" "${share}" "fuzz/${name}_corpus"
done
