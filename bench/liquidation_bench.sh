#!/usr/bin/env bash
# A whole liquidation by cuopr-host side by side with its floors, on generated payrolls, on
# SQLite and on PostgreSQL:
#   SQLite floor (text)   the very same LIB statements, each prepared from its text, SQLite and nothing else
#   SQLite limit (bound)  the same look-ups as one prepared statement with bound parameters
#   PostgreSQL floor      the host's statements on the server (bench/pg_floor.cpp), libpq and nothing else
# Each liquidation with one process is run in turn with its limit (SQLite) or floor
# (PostgreSQL), RUNS times (default 3), and the ratio of each pair taken: the machine's speed
# drifts between minutes, less between neighbours. Then --jobs 2, 4, 8 on SQLite and --jobs 8
# on PostgreSQL, with the speed-up of each over the median of one process. Medians throughout.
# PostgreSQL runs on a throw-away server of its own (scripts/pg-test-server.sh), each payroll
# copied in with cuopr-host copy; PG=0 leaves it out.
#   bash bench/liquidation_bench.sh [LOANS ...]      (default 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
runs=${RUNS:-3}
with_pg=${PG:-1}
host="$build/bin/cuopr-host"
floor="$build/bin/sql_floor"
pg_floor="$build/bin/pg_floor"
for tool in "$host" "$floor" "$pg_floor"; do
  [ -x "$tool" ] || { echo "build first: cmake --build --preset default (missing $tool)"; exit 1; }
done
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)"; exit 1; }
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(100000 1000000)

# Wall seconds of a command (its output thrown away); a command that fails ends the bench.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { echo "$1 / $2" | bc -l; }

pg_uri=""
if [ "$with_pg" = 1 ]; then
  pg_state="$build/bench-pg-server.state"
  PG_TEST_SERVER_OPTIONS="-c shared_buffers=2GB" bash scripts/pg-test-server.sh start "$pg_state" > /dev/null
  trap 'bash scripts/pg-test-server.sh stop "$pg_state"' EXIT
  pg_uri=$(sed -n 's/^uri=//p' "$pg_state")
fi

for loans in "${sizes[@]}"; do
  db=$(bash bench/make_payroll.sh "$loans")
  movements=$(sqlite3 "$db" "SELECT count(*) FROM LIB")
  echo "== $loans loans, $movements movements"
  server=""
  if [ -n "$pg_uri" ]; then
    psql -X -q "$pg_uri" -c "CREATE DATABASE bench_$loans TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'"
    server="${pg_uri%/*}/bench_$loans"
    "$host" copy --from "$db" --to "$server" > /dev/null
    psql -X -q "$server" -c "VACUUM ANALYZE"
  fi

  sqlite_runs=() limit_runs=() sqlite_ratios=() pg_runs=() pg_floor_runs=() pg_ratios=()
  for _ in $(seq "$runs"); do
    t=$(seconds "$host" liquidate --db "$db" --period 2024-01 --out /dev/null)
    l=$(seconds "$floor" "$db" bound)
    sqlite_runs+=("$t") limit_runs+=("$l") sqlite_ratios+=("$(ratio "$t" "$l")")
    if [ -n "$server" ]; then
      t=$(seconds "$host" liquidate --db "$server" --period 2024-01 --out /dev/null)
      f=$(seconds "$pg_floor" "$server")
      pg_runs+=("$t") pg_floor_runs+=("$f") pg_ratios+=("$(ratio "$t" "$f")")
    fi
  done
  text=()
  for _ in $(seq "$runs"); do text+=("$(seconds "$floor" "$db" text)"); done
  sqlite_one=$(median "${sqlite_runs[@]}")
  printf '  %-44s %8.3f s\n' "SQLite: liquidate --jobs 1" "$sqlite_one" \
    "SQLite floor: statements from their text" "$(median "${text[@]}")" \
    "SQLite limit: one bound statement" "$(median "${limit_runs[@]}")"
  printf '  SQLite liquidation / limit, paired: %.2f (each pair: %s)\n' "$(median "${sqlite_ratios[@]}")" \
    "$(printf '%.2f ' "${sqlite_ratios[@]}")"
  for jobs in 2 4 8; do
    js=()
    for _ in $(seq "$runs"); do js+=("$(seconds "$host" liquidate --db "$db" --period 2024-01 --out /dev/null --jobs "$jobs")"); done
    t=$(median "${js[@]}")
    printf '  %-44s %8.3f s  speed-up %.2f\n' "SQLite: liquidate --jobs $jobs" "$t" "$(ratio "$sqlite_one" "$t")"
  done
  if [ -n "$server" ]; then
    pg_one=$(median "${pg_runs[@]}")
    printf '  %-44s %8.3f s\n' "PostgreSQL: liquidate --jobs 1" "$pg_one" \
      "PostgreSQL floor: the host's statements" "$(median "${pg_floor_runs[@]}")"
    printf '  PostgreSQL liquidation / floor, paired: %.2f (each pair: %s)\n' "$(median "${pg_ratios[@]}")" \
      "$(printf '%.2f ' "${pg_ratios[@]}")"
    js=()
    for _ in $(seq "$runs"); do js+=("$(seconds "$host" liquidate --db "$server" --period 2024-01 --out /dev/null --jobs 8)"); done
    t=$(median "${js[@]}")
    printf '  %-44s %8.3f s  speed-up %.2f\n' "PostgreSQL: liquidate --jobs 8" "$t" "$(ratio "$pg_one" "$t")"
    psql -X -q "$pg_uri" -c "DROP DATABASE bench_$loans"
  fi
done
