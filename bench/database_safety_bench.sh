#!/usr/bin/env bash
# What the database's safety costs a liquidation, on the generated payrolls of
# liquidation_bench.sh: SQLite's quick check (--verify) and its integrity check beside the run,
# and a run that commits beside one that does not (the commit holds the file's exclusive lock
# for its own length only). With OLD_HOST=path, the runs of another build of cuopr-host in
# turn with this one's. Medians of RUNS runs (default 3); the commits run on copies.
#   bash bench/database_safety_bench.sh [LOANS ...]      (default 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
runs=${RUNS:-3}
host="$build/bin/cuopr-host"
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)"; exit 1; }
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(100000 1000000)

seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
median_of() {
  for _ in $(seq "$runs"); do seconds_of "$@"; done | median
}
# A run that commits, each time on a fresh copy (the copy is not timed).
median_commit() {
  local db=$1 copy=$2 status=0
  shift 2
  for _ in $(seq "$runs"); do
    cp "$db" "$copy"
    seconds_of "$@" liquidate --db "$copy" --period 2024-01 --out /dev/null --commit
  done | median || status=$?
  rm -f "$copy"
  return "$status"
}

for loans in "${sizes[@]}"; do
  db="$build/bench-payroll-$loans.db"
  if [ ! -f "$db" ]; then
    echo "generating $db ($loans loans)"
    rm -f "$db.tmp"
    "$host" init --db "$db.tmp" > /dev/null
    { echo ".parameter set :loans $loans"; cat bench/generate_payroll.sql; } | sqlite3 "$db.tmp"
    mv "$db.tmp" "$db"
  fi
  echo "== $loans loans, $(du -m "$db" | cut -f1) MB"
  plain=$(median_of "$host" liquidate --db "$db" --period 2024-01 --out /dev/null)
  verified=$(median_of "$host" liquidate --db "$db" --period 2024-01 --out /dev/null --verify)
  quick=$(median_of sqlite3 "$db" "PRAGMA quick_check")
  integrity=$(median_of sqlite3 "$db" "PRAGMA integrity_check")
  committed=$(median_commit "$db" "$build/bench-commit-copy.db" "$host")
  printf '  %-36s %8.3f s\n' "liquidate" "$plain" "liquidate --verify" "$verified" \
    "PRAGMA quick_check alone" "$quick" "PRAGMA integrity_check alone" "$integrity" \
    "liquidate --commit" "$committed"
  printf '  --verify adds %.0f %%; the commit adds %.3f s\n' "$(echo "($verified / $plain - 1) * 100" | bc -l)" \
    "$(echo "$committed - $plain" | bc -l)"
  if [ -n "${OLD_HOST:-}" ]; then
    # In turn, so that the machine's load falls on both alike.
    new_times=() old_times=()
    for _ in $(seq "$runs"); do
      new_times+=("$(seconds_of "$host" liquidate --db "$db" --period 2024-01 --out /dev/null)")
      old_times+=("$(seconds_of "$OLD_HOST" liquidate --db "$db" --period 2024-01 --out /dev/null)")
    done
    new=$(printf '%s\n' "${new_times[@]}" | median)
    old=$(printf '%s\n' "${old_times[@]}" | median)
    printf '  in turn: this build %.3f s, %s %.3f s\n' "$new" "$OLD_HOST" "$old"
  fi
done
