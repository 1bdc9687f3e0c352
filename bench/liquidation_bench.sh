#!/usr/bin/env bash
# A whole liquidation by cuopr-host side by side with its floors, on generated payrolls:
#   floor (text)  the very same LIB statements, each prepared from its text, SQLite and nothing else
#   limit (bound) the same look-ups as one prepared statement with bound parameters
# then --jobs 1, 2, 4, 8 with the speed-up of each. Medians of RUNS runs (default 3).
#   bash bench/liquidation_bench.sh [LOANS ...]      (default 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
runs=${RUNS:-3}
host="$build/bin/cuopr-host"
floor="$build/bin/sql_floor"
for tool in "$host" "$floor"; do
  [ -x "$tool" ] || { echo "build first: cmake --build --preset default (missing $tool)"; exit 1; }
done
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)"; exit 1; }
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(100000 1000000)

# Median wall seconds of a command over $runs runs (its output thrown away).
median() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'
}

for loans in "${sizes[@]}"; do
  db=$(bash bench/make_payroll.sh "$loans")
  movements=$(sqlite3 "$db" "SELECT count(*) FROM LIB")
  echo "== $loans loans, $movements movements"
  liquidation=$(median "$host" liquidate --db "$db" --period 2024-01 --out /dev/null)
  text=$(median "$floor" "$db" text)
  bound=$(median "$floor" "$db" bound)
  printf '  %-34s %8.3f s\n' "liquidate --jobs 1" "$liquidation" "floor: statements from their text" "$text" \
    "limit: one bound statement" "$bound"
  printf '  liquidation / floor %.2f, liquidation / limit %.2f\n' "$(echo "$liquidation / $text" | bc -l)" \
    "$(echo "$liquidation / $bound" | bc -l)"
  for jobs in 2 4 8; do
    t=$(median "$host" liquidate --db "$db" --period 2024-01 --out /dev/null --jobs "$jobs")
    printf '  %-34s %8.3f s  speed-up %.2f\n' "liquidate --jobs $jobs" "$t" "$(echo "$liquidation / $t" | bc -l)"
  done
done
