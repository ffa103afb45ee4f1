#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) on every source of src/ over a configured build's
# compile_commands.json, and fails on any finding.
#   bash tools/clang-tidy.sh [BUILD_DIR]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure the build first" >&2; exit 2; }
# PdfText.cpp is left out: clang 14 cannot compile qpdf 11.3's JSON.hh against GCC 12's library
# (a vector of an incomplete type), which GCC builds; it is no finding of ours.
sources=$(git ls-files 'src/*.cpp' | grep -v '^src/core/reports/PdfText\.cpp$' | sed "s|^|$(pwd)/|")
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# run-clang-tidy's own exit status also counts warnings in headers it was not asked about; the
# findings in its output decide.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet $sources >"$out" 2>&1 || true
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): ' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(wc -l <<<"$findings") finding(s)" >&2
  exit 1
fi
echo "clang-tidy: no finding in $(wc -w <<<"$sources") sources"
