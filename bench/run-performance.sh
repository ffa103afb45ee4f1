#!/usr/bin/env bash
# The performance figures of the README, each as a whole-process measure on this machine (the main
# window also from launch to painted):
#
#     bash bench/run-performance.sh [--subjects N] [--runs R] [--build DIR]
#
# N subjects (100000 by default; 1000000 on request) are made once per size by make_subjects.py
# in $VELMAR_BENCH_DATA (default /tmp/velmar-bench). Ratios are medians of pairs (paired.py).
# The main window is measured on $DISPLAY, or on an Xvfb of its own when there is none.
set -euo pipefail

subjects=100000
runs=7
build=build
while (($#)); do
  case "$1" in
    --subjects) subjects="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--subjects N] [--runs R] [--build DIR]" >&2; exit 2 ;;
  esac
done

here="$(cd "$(dirname "$0")" && pwd)"
# The benchmarks are built only on request.
cmake -S "$here/.." -B "$build" -DVELMAR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" >/dev/null
bin="$(cd "$build/bin" && pwd)"
data="${VELMAR_BENCH_DATA:-/tmp/velmar-bench}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
paired() { python3 "$here/paired.py" "$@"; }

echo "== data: $subjects subjects in $data"
python3 "$here/make_subjects.py" "$bin/velmar-cli" "$data/$subjects" "$subjects"
python3 "$here/make_subjects.py" "$bin/velmar-cli" "$data/100000-distinct" 100000 --distinct-names
mkdir -p "$data/empty"
"$bin/velmar-cli" --data "$data/empty" list >/dev/null
db="$data/$subjects/DBTARVO.mdb"
cp "$here/export-rows.sql" "$out/rows.sql"
sqlite_csv="sh -c 'exec sqlite3 -csv $db < $out/rows.sql > $out/dump.csv'"

echo "== CSV export against sqlite3 -csv of the same joined rows (A/B)"
paired "$runs" "$bin/velmar-cli --data $data/$subjects export $out/x.csv" "$sqlite_csv"

echo "== .xlsx export: peak memory (A) and against sqlite3 -csv (A/B)"
paired "$runs" "$bin/velmar-cli --data $data/$subjects export $out/x.xlsx" "$sqlite_csv"

echo "== group list as PDF: 10,000 subjects (s), then 100,000 (s, peak MiB)"
python3 "$here/make_subjects.py" "$bin/velmar-cli" "$data/10000" 10000
python3 "$here/make_subjects.py" "$bin/velmar-cli" "$data/100000" 100000
paired "$runs" "$bin/velmar-cli --data $data/10000 group-list $out/list.pdf"
paired 3 "$bin/velmar-cli --data $data/100000 group-list $out/list.pdf"

echo "== lookup screen opened on $subjects subjects: click to painted (ms), peak MiB; then every name different, 100000"
display_was="${DISPLAY:-}"
if [ -z "$display_was" ] && command -v Xvfb >/dev/null; then
  number=$((90 + RANDOM % 400))
  Xvfb ":$number" -screen 0 1280x800x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$out"' EXIT
  export DISPLAY=":$number"
  sleep 1
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
for folder in "$data/$subjects" "$data/100000-distinct"; do
  for _ in $(seq "$runs"); do "$bin/bench_lookup_open" "$folder" 2>/dev/null; done |
    python3 -c 'import sys,statistics; r=[list(map(float,l.split())) for l in sys.stdin]; print("%s: %.0f ms, %.1f MiB (medians of %d)" % (sys.argv[1], statistics.median(x[0] for x in r), statistics.median(x[1] for x in r), len(r)))' "$folder"
done

echo "== main window shown (launch to painted; then the whole run with its exit), against a bare Qt window with one Persian label (A/B; B: the same program, then Qt Widgets alone)"
paired --shown "$((runs * 3))" "$bin/bench_start_window $data/empty" "$bin/bench_start_window --bare"
paired --shown "$((runs * 9))" "$bin/bench_start_window $data/empty" "$bin/bench_bare_window"

echo "== velmar-cli list on a folder with no subjects, against sqlite3 FILE 'select 1' (A/B)"
paired "$((runs * 6))" "$bin/velmar-cli --data $data/empty list" "sqlite3 $data/empty/DBTARVO.mdb 'select 1'"

echo "== 1 GiB, then 3 GiB, download from a local server: seconds, MiB/s, peak MiB (must stay under 64), with a length, chunked and up to the close"
for size in 1024 3072; do
  for body in "" --chunked --close; do "$bin/bench_download" "$size" $body; done
done
if [ -x /usr/sbin/nginx ] && command -v curl >/dev/null; then
  bash "$here/bench-download.sh" --runs "$runs" --build "$build"
fi
