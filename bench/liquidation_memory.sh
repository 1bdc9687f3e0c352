#!/usr/bin/env bash
# The peak memory (maximum resident set size, by /usr/bin/time -v) of whole liquidations of a
# generated payroll of N loans: the rows to a file as CSV and as JSON, to standard output, with
# --jobs 8, and committed (on a copy of the database, in one process and with --jobs 8).
#   bash bench/liquidation_memory.sh [LOANS]          (default 1000000)
#   HOST=path/to/cuopr-host bash bench/liquidation_memory.sh    another build of the host
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
host=${HOST:-$build/bin/cuopr-host}
loans=${1:-1000000}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)"; exit 1; }
db=$(bash bench/make_payroll.sh "$loans")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the liquidation, prints the peak in MB and the wall time.
peak() {
  local label=$1
  shift
  /usr/bin/time -v "$host" liquidate --period 2024-01 "$@" > "$scratch/stdout" 2> "$scratch/time" ||
    { echo "failed: $label"; tail -5 "$scratch/time"; exit 1; }
  local kb seconds
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$scratch/time")
  printf '  %-40s %7.0f MB  %s\n' "$label" "$(echo "$kb / 1024" | bc -l)" "$seconds"
}

echo "== $loans loans: peak resident memory, wall time ($host)"
peak "CSV to a file" --db "$db" --out "$scratch/rows.csv"
peak "JSON to a file" --db "$db" --format json --out "$scratch/rows.json"
peak "CSV to standard output" --db "$db"
peak "CSV to a file, --jobs 8" --db "$db" --out "$scratch/rows.csv" --jobs 8
cp "$db" "$scratch/commit.db"
peak "CSV to a file, --commit" --db "$scratch/commit.db" --out "$scratch/rows.csv" --commit
cp "$db" "$scratch/commit.db"
peak "CSV to a file, --commit --jobs 8" --db "$scratch/commit.db" --out "$scratch/rows.csv" --commit --jobs 8
