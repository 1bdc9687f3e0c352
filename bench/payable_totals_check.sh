#!/usr/bin/env bash
# Checks on a generated payroll that the payable rows of each concept add up, to the minor
# unit, to the payable totals of the run's summary, of RESULTS and of LIQUIDATION_TOTALS, on
# SQLite and (with a PostgreSQL URI as the second argument) on PostgreSQL, with --jobs 8.
# The report of the committed period (cuopr-host report) is held to them too.
#   bash bench/payable_totals_check.sh [EMPLOYEES] [postgresql://...]   (default 88600: some 100,000 loans)
set -euo pipefail
cd "$(dirname "$0")/.."
host=${BUILD:-build/default}/bin/cuopr-host
employees=${1:-88600}
work=$(mktemp -d)
mkdir "$work/report"
trap 'rm -rf "$work"' EXIT
"$host" demo --db "$work/payroll.db" --employees "$employees" >&2
targets=("$work/payroll.db")
if [ -n "${2:-}" ]; then
  "$host" copy --from "$work/payroll.db" --to "$2" >&2
  targets+=("$2")
fi
for db in "${targets[@]}"; do
  "$host" liquidate --db "$db" --period 2024-01 --commit --jobs 8 --out "$work/rows.csv" 2> "$work/summary.txt"
  "$host" report --db "$db" --period 2024-01 --out "$work/report/r.html" 2> /dev/null
  if [[ "$db" == postgres* ]]; then q() { psql -X -A -t -F'|' "$db" -c "$1"; }; else q() { sqlite3 "$db" "$1"; }; fi
  python3 - "$work/rows.csv" "$work/summary.txt" "$work/report/r.html" \
    "$(q "SELECT CONCEPTO, sum(Payable) FROM RESULTS WHERE PERIODO = '2024-01' GROUP BY CONCEPTO ORDER BY CONCEPTO")" \
    "$(q "SELECT CONCEPTO, Payable FROM LIQUIDATION_TOTALS WHERE RUN = (SELECT max(RUN) FROM LIQUIDATION_RUNS) ORDER BY CONCEPTO")" <<'PY'
import csv, re, sys
from decimal import Decimal
rows, summary, report, results, totals = sys.argv[1:]
by_rows, count = {}, 0
for r in csv.DictReader(open(rows)):
    by_rows[r["concept"]] = by_rows.get(r["concept"], 0) + int(Decimal(r["payable"]) * 100)
    count += 1
def parsed(text):
    return {c: int(p) for c, p in (line.split("|") for line in text.strip().splitlines())}
by_summary = {}
for line in open(summary):
    f = line.split()
    if len(f) == 5 and f[0].startswith("'"):
        by_summary[f[0].strip("'")] = int(Decimal(f[3]) * 100)
by_report = {c: int(Decimal(p) * 100) for c, p in re.findall(
    r'<tr data-concept="([^"]*)"><td>.*?</td><td class="num">[0-9,]+</td><td class="num" data-value="([^"]+)"',
    open(report).read())}
ok = by_rows == parsed(results) == parsed(totals) == by_summary == by_report
print("%d rows, %d concepts: payable rows, summary, report, RESULTS and LIQUIDATION_TOTALS %s" % (
    count, len(by_rows), "agree" if ok else "DISAGREE"))
sys.exit(0 if ok else 1)
PY
done
