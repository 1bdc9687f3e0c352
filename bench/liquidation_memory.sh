#!/usr/bin/env bash
# The peak memory (maximum resident set size, by /usr/bin/time -v) of whole liquidations of a
# generated payroll of N loans: the rows to a file as CSV and as JSON, to standard output, with
# --jobs 8, and committed (on a copy of the database, in one process and with --jobs 8).
#   bash bench/liquidation_memory.sh [LOANS]          (default 1000000)
#   HOST=path/to/cuopr-host bash bench/liquidation_memory.sh    another build of the host
set -euo pipefail
cd "$(dirname "$0")/.."
loans=${1:-1000000}
source bench/measured_run.sh

echo "== $loans loans: peak resident memory, wall time ($host)"
measure "CSV to a file" liquidate --period 2024-01 --db "$db" --out "$scratch/rows.csv"
measure "JSON to a file" liquidate --period 2024-01 --db "$db" --format json --out "$scratch/rows.json"
measure "CSV to standard output" liquidate --period 2024-01 --db "$db"
measure "CSV to a file, --jobs 8" liquidate --period 2024-01 --db "$db" --out "$scratch/rows.csv" --jobs 8
cp "$db" "$scratch/commit.db"
measure "CSV to a file, --commit" liquidate --period 2024-01 --db "$scratch/commit.db" --out "$scratch/rows.csv" --commit
cp "$db" "$scratch/commit.db"
measure "CSV to a file, --commit --jobs 8" liquidate --period 2024-01 --db "$scratch/commit.db" --out "$scratch/rows.csv" --commit --jobs 8
