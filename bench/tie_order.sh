#!/usr/bin/env bash
# How often the order of movements of one date (ties in LIB.FECHA, which ORDER BY LIB.FECHA
# leaves open) changes a loan's movement total and what the loan posts: a generated payroll
# with ties and amounts in cents
# (tests/postgres/generated_payroll.sql) liquidated as it is on SQLite (ties in rowid order),
# with its LIB rows stored in the reverse order (every tie reversed), and on PostgreSQL after
# cuopr-host copy (on a throw-away server of its own; PG=0 leaves it out), with the plan of
# an index scan (ties in the order of their ctid) and with that of a bitmap scan and a sort.
# Counts the loans with ties and those whose rows differ from the first run.
#   bash bench/tie_order.sh [LOANS]      (default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
host="$build/bin/cuopr-host"
loans=${1:-100000}
with_pg=${PG:-1}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cuopr-ties.XXXXXX")
cleanup() {
  [ "$with_pg" != 1 ] || bash scripts/pg-test-server.sh stop "$work/pg.state" || true
  rm -rf "$work"
}
trap cleanup EXIT

"$host" init --db "$work/ties.db" > /dev/null
sed -e "s/{LOANS}/$loans/g" -e "s/{PARTS}/100/g" -e "s/{FECHA}/printf('2023-%02d-%02d', 1 + m.j % 4, 1 + (m.j * 7) % 28)/g" \
  tests/postgres/generated_payroll.sql | sqlite3 "$work/ties.db"
cp "$work/ties.db" "$work/reversed.db"
sqlite3 "$work/reversed.db" "CREATE TEMP TABLE rows AS SELECT * FROM LIB ORDER BY rowid DESC; DELETE FROM LIB;
  INSERT INTO LIB SELECT * FROM rows;"
with_ties=$(sqlite3 "$work/ties.db" "SELECT count(DISTINCT EMPLEADO || '/' || N_PRESTAMO) FROM (SELECT EMPLEADO,
  N_PRESTAMO FROM LIB WHERE Marca <> '' AND Valor > 0 GROUP BY EMPLEADO, N_PRESTAMO, FECHA HAVING count(*) > 1)")

"$host" liquidate --db "$work/ties.db" --period 2024-01 --out "$work/ties.csv" 2> /dev/null
"$host" liquidate --db "$work/reversed.db" --period 2024-01 --out "$work/reversed.csv" 2> /dev/null
runs=("$work/reversed.csv")
if [ "$with_pg" = 1 ]; then
  bash scripts/pg-test-server.sh start "$work/pg.state" > /dev/null
  uri=$(sed -n 's/^uri=//p' "$work/pg.state")
  "$host" copy --from "$work/ties.db" --to "$uri" > /dev/null
  "$host" liquidate --db "$uri" --period 2024-01 --out "$work/postgres.csv" 2> /dev/null
  # The same with the plan that the server takes without its statistics: a bitmap scan, then a sort.
  PGOPTIONS="-c enable_indexscan=off" "$host" liquidate --db "$uri" --period 2024-01 \
    --out "$work/postgres-sorted.csv" 2> /dev/null
  runs+=("$work/postgres.csv" "$work/postgres-sorted.csv")
fi

echo "$loans loans, of which $with_ties have movements of one date that count"
# The movement totals themselves, added in rowid order and with every tie reversed.
python3 - "$work/ties.db" << 'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def totals(order):
    sums = {}
    for e, n, v, a in db.execute("SELECT EMPLEADO, N_PRESTAMO, Valor, Abono FROM LIB WHERE Marca <> '' AND Valor > 0 "
                                 "ORDER BY EMPLEADO, N_PRESTAMO, FECHA, rowid " + order):
        sums[(e, n)] = sums.get((e, n), 0.0) + (v - a)
    return sums
forward, backward = totals("ASC"), totals("DESC")
print(f"  totals: {sum(1 for k in forward if forward[k] != backward[k])} loans total their movements to another "
      f"double with every tie reversed")
EOF
for run in "${runs[@]}"; do
  python3 - "$work/ties.csv" "$run" << 'EOF'
import collections, csv, sys
def by_loan(path):
    rows = collections.defaultdict(list)
    with open(path, newline='', encoding='latin-1') as f:
        for r in list(csv.reader(f))[1:]:
            rows[(r[0], r[1])].append((r[2], r[3]))
    return rows
first, other = by_loan(sys.argv[1]), by_loan(sys.argv[2])
differ = [k for k in set(first) | set(other) if first.get(k) != other.get(k)]
name = sys.argv[2].rsplit('/', 1)[-1].removesuffix('.csv')
print(f"  {name}: {len(differ)} loans post other rows than with the ties in rowid order")
EOF
done
