#!/usr/bin/env bash
# Every output of two builds of cuopr-host side by side, byte for byte: the rows (csv and json,
# one process and several), the trace, the clipboard texts, the explanations, the report of the
# run and of the committed period, the summary (its timings masked), RESULTS and the run records
# after a commit, explain in both forms, and what run-case and explain-case print; over the demo
# payroll and a small generated one, on SQLite and (unless PG=0) on PostgreSQL. Both builds
# load the same module (MODULE, by default the one beside NEW). Exits 1 when anything differs.
#   bash scripts/compare-outputs.sh OLD_BIN NEW_BIN
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 OLD_BIN NEW_BIN" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
module=${MODULE:-$(dirname "$new")/libcuopr.so}
loans=${LOANS:-3000}
with_pg=${PG:-1}
work=$(mktemp -d)
pg_state=""
cleanup() {
  if [ -n "$pg_state" ]; then bash scripts/pg-test-server.sh stop "$pg_state" > /dev/null || true; fi
  if [ "${KEEP:-0}" = 1 ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed" >&2; exit 1; }

# The summary's timings and rates, the clock of the run records and of the report, the
# folder of this comparison.
mask() {
  sed -E -e 's/[0-9]+-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z/TIME/g' \
    -e 's/in [0-9]+\.[0-9]+ s \([0-9]+ loans\/s/in S s (N loans\/s/g' \
    -e 's/checked in [0-9]+\.[0-9]+ s/checked in S s/g' \
    -e 's/\([0-9]+\.[0-9]+ s\)/(S s)/g' \
    -e "s#$work/(old|new)#WORK#g" "$@"
}

# The tables that a commit writes, one row a line, in a fixed order.
dump_sqlite() { sqlite3 "$1" .dump; }
dump_pg() {
  local t
  for t in msp results liquidation_runs liquidation_totals; do
    psql -X -q -A "$1" -c "SELECT * FROM $t ORDER BY $t::text"
  done
}

# Runs every command of BIN over the database LOCATION (an SQLite file or a URI) into OUT.
run_all() {
  local bin=$1 location=$2 out=$3 period=$4 employee=$5 loan=$6
  mkdir -p "$out"
  local m=(--module "$module")
  local n=0
  step() {  # step NAME COMMAND...: its standard output, its standard error (masked), its status
    local name=$1
    shift
    set +e
    (cd "$out" && "$@") > "$out/$name.stdout" 2> "$out/$name.stderr.raw"
    echo $? > "$out/$name.status"
    set -e
    mask "$out/$name.stderr.raw" > "$out/$name.stderr"
    rm "$out/$name.stderr.raw"
  }
  step liquidate_csv "$bin" liquidate "${m[@]}" --db "$location" --period "$period" --out rows.csv --trace trace.txt \
    --clipboard clipboard.txt --explain explain.jsonl --report report.html
  step liquidate_json_jobs "$bin" liquidate "${m[@]}" --db "$location" --period "$period" --format json --jobs 3 \
    --out rows-j3.json --explain explain-j3.jsonl --report report-j3.html
  step liquidate_stdout "$bin" liquidate "${m[@]}" --db "$location" --period "$period" --employee "$employee"
  step liquidate_verify "$bin" liquidate "${m[@]}" --db "$location" --period "$period" --verify --out rows-v.csv
  step explain_text "$bin" explain "${m[@]}" --db "$location" --period "$period" --employee "$employee"
  step explain_json "$bin" explain "${m[@]}" --db "$location" --period "$period" --employee "$employee" \
    --loan "$loan" --format json
  step report_uncommitted "$bin" report "${m[@]}" --db "$location" --period "$period" --out period-0.html
  step commit "$bin" liquidate "${m[@]}" --db "$location" --period "$period" --commit --jobs 2 --out rows-c.csv \
    --report report-c.html
  step report "$bin" report "${m[@]}" --db "$location" --period "$period" --out period.html
  step report_jobs "$bin" report "${m[@]}" --db "$location" --period "$period" --jobs 2 --out period-j2.html
  step no_period "$bin" liquidate "${m[@]}" --db "$location" --period 1999-01
  step no_database "$bin" liquidate "${m[@]}" --db "$out/none.db" --period "$period"
  if [[ "$location" == postgresql://* ]]; then dump_pg "$location" > "$out/tables.txt"; else dump_sqlite "$location" > "$out/tables.txt"; fi
  for f in "$out"/*.html "$out"/*.txt "$out"/*.jsonl "$out"/*.json; do
    [ -f "$f" ] && mask -i "$f"
  done
  return 0
}

# The case commands, with no database.
run_cases() {
  local bin=$1 out=$2
  mkdir -p "$out"
  (cd tests/cases && find . -name '*.json' | sort) > "$work/cases.txt"
  set +e
  while read -r c; do
    for form in text json; do
      "$bin" explain-case --module "$module" --format "$form" "tests/cases/$c" >> "$out/explain-case-$form.stdout" \
        2>> "$out/explain-case.stderr"
      echo "$c $?" >> "$out/explain-case.status"
    done
  done < "$work/cases.txt"
  sed 's#^\./#tests/cases/#' "$work/cases.txt" | xargs "$bin" run-case --module "$module" --check > "$out/run-case-check.stdout" \
    2> "$out/run-case-check.stderr"
  echo $? > "$out/run-case-check.status"
  for c in $(head -n 20 "$work/cases.txt"); do "$bin" run-case --module "$module" "tests/cases/$c"; done \
    > "$out/run-case.stdout" 2> "$out/run-case.stderr"
  set -e
}

"$new" demo --db "$work/demo.db" > /dev/null
"$new" init --db "$work/gen.db" > /dev/null
{ echo ".parameter set :loans $loans"; cat bench/generate_payroll.sql; } | sqlite3 "$work/gen.db"
demo_employee=$(sqlite3 "$work/demo.db" "SELECT EMPLEADO FROM MSP ORDER BY EMPLEADO, N_PRESTAMO LIMIT 1 OFFSET 7")
demo_loan=$(sqlite3 "$work/demo.db" "SELECT N_PRESTAMO FROM MSP WHERE EMPLEADO = '$demo_employee' ORDER BY 1 LIMIT 1")
gen_period=$(sqlite3 "$work/gen.db" "SELECT PERIODO FROM CPR LIMIT 1")
gen_employee=$(sqlite3 "$work/gen.db" "SELECT EMPLEADO FROM MSP ORDER BY EMPLEADO, N_PRESTAMO LIMIT 1 OFFSET 11")
gen_loan=$(sqlite3 "$work/gen.db" "SELECT N_PRESTAMO FROM MSP WHERE EMPLEADO = '$gen_employee' ORDER BY 1 LIMIT 1")

if [ "$with_pg" = 1 ]; then
  pg_state="$work/pg.state"
  bash scripts/pg-test-server.sh start "$pg_state" > /dev/null
  pg_uri=$(sed -n 's/^uri=//p' "$pg_state")
fi

for side in old new; do
  bin=$old
  [ "$side" = new ] && bin=$new
  for payroll in demo gen; do
    cp "$work/$payroll.db" "$work/$side-$payroll.db"
  done
  run_all "$bin" "$work/$side-demo.db" "$work/$side/sqlite-demo" 2024-01 "$demo_employee" "$demo_loan"
  run_all "$bin" "$work/$side-gen.db" "$work/$side/sqlite-gen" "$gen_period" "$gen_employee" "$gen_loan"
  if [ "$with_pg" = 1 ]; then
    for payroll in demo gen; do
      psql -X -q "$pg_uri" -c "CREATE DATABASE ${side}_$payroll TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'"
      "$new" copy --from "$work/$payroll.db" --to "${pg_uri%/*}/${side}_$payroll" > /dev/null
    done
    run_all "$bin" "${pg_uri%/*}/${side}_demo" "$work/$side/pg-demo" 2024-01 "$demo_employee" "$demo_loan"
    run_all "$bin" "${pg_uri%/*}/${side}_gen" "$work/$side/pg-gen" "$gen_period" "$gen_employee" "$gen_loan"
  fi
  run_cases "$bin" "$work/$side/cases"
done

# The database's own name differs between the sides: masked before the comparison.
for side in old new; do
  find "$work/$side" -type f -exec sed -i -E -e "s#$work/$side-#WORK/#g" -e "s#/${side}_(demo|gen)#/DB_\\1#g" {} +
done
files=$(cd "$work/old" && find . -type f | sort | wc -l)
if diff -r "$work/old" "$work/new" > "$work/differences.txt"; then
  echo "identical: $files files of each build"
else
  head -n 60 "$work/differences.txt"
  echo "DIFFERENT (above); $files files of each build"
  exit 1
fi
