#!/usr/bin/env bash
# Formats the C++ sources (src, tests, bench, fuzz, python/src) in place with clang-format 14
# and the repository's .clang-format. With --check nothing is changed: the files
# that differ from their formatted form are listed and the status is 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${root}"
check=0
case "$#:${1:-}" in
  0:) ;;
  1:--check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v clang-format-14 >/dev/null || ./scripts/install-deps.sh --tests
files=()
while IFS= read -r -d '' file; do files+=("${file}"); done < <(
  find src tests bench fuzz python/src -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
if [ "${check}" -eq 0 ]; then
  clang-format-14 -i --style=file "${files[@]}"
  exit 0
fi
# One warning per file that differs, from one clang-format process for all of them.
report=$(clang-format-14 --dry-run --ferror-limit=1 --style=file "${files[@]}" 2>&1) ||
  { head -n 10 <<<"${report}" >&2; exit 2; }
differ=()
while IFS= read -r file; do differ+=("${file}"); done < <(
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' <<<"${report}")
if [ "${#differ[@]}" -gt 0 ]; then
  echo "format.sh: ${#differ[@]} of ${#files[@]} files differ from .clang-format" \
    "(./scripts/format.sh formats them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format.sh: ${#files[@]} files follow .clang-format"
