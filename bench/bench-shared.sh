#!/usr/bin/env bash
# The shared database on a throwaway local PostgreSQL cluster (pg_virtualenv):
#
#     bash bench/bench-shared.sh [--registrars 4] [--each 200] [--subjects 100000] [--lookup 1000000]
#                                [--build DIR]
#
# 1. REGISTRARS workstations, each a velmar-cli register loop of EACH registrations with no code
#    given, all at once: the wall time, and that no code was stored twice or lost.
# 2. A folder of SUBJECTS subjects (make_subjects.py) copied in with database copy, then the CSV
#    export from the shared database against psql \copy of the same joined rows, and against
#    the export from the folder's own files (the two files must be byte-identical).
# 3. That database grown to LOOKUP subjects (copies of its rows under new codes, by SQL), and the
#    lookup screen opened on a folder whose database.ini names it: click to painted, peak memory.
set -euo pipefail

registrars=4
each=200
subjects=100000
lookup=1000000
build=build
while (($#)); do
  case "$1" in
    --registrars) registrars="$2"; shift 2 ;;
    --each) each="$2"; shift 2 ;;
    --subjects) subjects="$2"; shift 2 ;;
    --lookup) lookup="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --inside) shift; inside=1 ;;
    *) echo "usage: $0 [--registrars N] [--each N] [--subjects N] [--lookup N] [--build DIR]" >&2; exit 2 ;;
  esac
done

here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${inside:-}" ]; then # the benchmarks are built only on request
  cmake -S "$here/.." -B "$build" -DVELMAR_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$build" >/dev/null
fi
bin="$(cd "$build/bin" && pwd)"
if [ -z "${inside:-}" ]; then
  exec pg_virtualenv -t bash "$0" --inside --registrars "$registrars" --each "$each" --subjects "$subjects" \
    --lookup "$lookup" --build "$build"
fi
cli="$bin/velmar-cli"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
seconds() { python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }

createdb velmar_bench_registration
url=postgresql:///velmar_bench_registration
"$cli" --database "$url" database init >/dev/null
echo "== $registrars registrars x $each registrations, at once"
start=$(seconds)
for r in $(seq "$registrars"); do
  mkdir -p "$out/ws$r"
  (for _ in $(seq "$each"); do
     "$cli" --data "$out/ws$r" --database "$url" register --first علي --last کريمي --sex مرد --age 40 \
       --marital مجرد --education ديپلم --group C || exit 1
   done > "$out/codes$r") &
done
wait
end=$(seconds)
total=$((registrars * each))
stored=$(cat "$out"/codes* | sort -u | wc -l)
rows=$(psql -tA -d velmar_bench_registration -c 'SELECT count(*) FROM "IDE"')
python3 -c "print(f'{$end - $start:.2f} s for $total registrations ({($end - $start) * 1000 / $total:.1f} ms each); distinct codes $stored, rows $rows')"
[ "$stored" = "$total" ] && [ "$rows" = "$total" ] || { echo "codes lost or stored twice" >&2; exit 1; }

createdb velmar_bench_choose
"$cli" --database postgresql:///velmar_bench_choose database init >/dev/null
echo "== choosing a subject (raw and T scores), 100,000 subjects: on the files and on the shared database"
VELMAR_BENCH_DATABASE=postgresql:///velmar_bench_choose "$bin/bench_scoring" --benchmark_filter='BM_ChooseSubject' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo "== $subjects subjects: database copy, then the CSV export against psql \\copy"
python3 "$here/make_subjects.py" "$cli" "$out/folder" "$subjects" >/dev/null
createdb velmar_bench_export
url=postgresql:///velmar_bench_export
"$cli" --database "$url" database init >/dev/null
start=$(seconds); "$cli" --data "$out/folder" database copy "$url"; end=$(seconds)
python3 -c "print(f'database copy: {$end - $start:.1f} s')"
"$cli" --data "$out/folder" export "$out/files.csv"
start=$(seconds); "$cli" --data "$out/folder" --database "$url" export "$out/shared.csv"; end=$(seconds)
export_s=$(python3 -c "print($end - $start)")
cmp "$out/files.csv" "$out/shared.csv" && echo "CSV byte-identical from both engines"
items=$(python3 -c 'print(",".join(f"a.\"{i}\"" for i in range(1, 61)))')
start=$(seconds)
psql -q -d velmar_bench_export -c "\\copy (SELECT i.*, $items FROM \"IDE\" i LEFT JOIN \"Answer\" a ON a.rowid = (SELECT min(b.rowid) FROM \"Answer\" b WHERE velmar_nocase(b.\"Code\") = velmar_nocase(i.\"Code\")) ORDER BY i.rowid) TO '$out/psql.csv' CSV"
end=$(seconds)
python3 -c "print(f'export {$export_s:.2f} s, psql \\\\copy {$end - $start:.2f} s: {$export_s / ($end - $start):.2f} x (goal <= 2 x)')"

echo "== the lookup screen on $lookup subjects in the shared database (click to painted)"
columns=$(psql -tA -d velmar_bench_export -c "SELECT string_agg(format('%I', column_name), ',' ORDER BY ordinal_position)
  FROM information_schema.columns WHERE table_name = 'IDE' AND column_name NOT IN ('rowid', 'Code')")
rows=$(psql -tA -d velmar_bench_export -c 'SELECT count(*) FROM "IDE"')
copies=$(( (lookup + rows - 1) / rows - 1 ))
psql -q -d velmar_bench_export -c "INSERT INTO \"IDE\" (\"Code\", $columns)
  SELECT 'L' || g || '-' || \"Code\", $columns FROM \"IDE\", generate_series(1, $copies) g ORDER BY g, rowid"
psql -q -d velmar_bench_export -c 'VACUUM ANALYZE "IDE"'
mkdir -p "$out/lookup"
printf 'url=%s\n' "$url" > "$out/lookup/database.ini"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
for _ in 1 2 3 4 5; do "$bin/bench_lookup_open" "$out/lookup" 2>/dev/null; done |
  python3 -c 'import sys,statistics; r=[list(map(float,l.split())) for l in sys.stdin]; print("%d subjects: %.0f ms, %.1f MiB (medians of %d; goal <= 300 ms, <= 150 MB)" % (int(sys.argv[1]), statistics.median(x[0] for x in r), statistics.median(x[1] for x in r), len(r)))' \
  "$(psql -tA -d velmar_bench_export -c 'SELECT count(*) FROM "IDE"')"
