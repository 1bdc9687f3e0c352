#!/usr/bin/env bash
# The time and peak memory (maximum resident set size, by /usr/bin/time -v; with workers, that
# of the largest process) of whole liquidations of generated payrolls (bench/make_payroll.sh)
# as they grow: one process and --jobs 8, the rows as CSV to a file, and the growth of the peak
# from one size to the next in bytes a loan. A payroll of ten million loans takes some 10.6 GB
# of disk and as much again while it is generated; it is measured only with --ten-million, and
# skipped when the disk would keep less than RESERVE_GB (default 30) free.
#   bash bench/payroll_scale_bench.sh [--ten-million] [LOANS ...]   (default 100000 1000000)
#   HOST=path/to/cuopr-host bash bench/payroll_scale_bench.sh        another build of the host
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
host=${HOST:-$build/bin/cuopr-host}
reserve_gb=${RESERVE_GB:-30}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)" >&2; exit 1; }
sizes=()
for arg in "$@"; do
  case $arg in
    --ten-million) ten_million=1 ;;
    *[!0-9]* | "") echo "usage: $0 [--ten-million] [LOANS ...]" >&2; exit 2 ;;
    *) sizes+=("$arg") ;;
  esac
done
[ "${#sizes[@]}" -gt 0 ] || sizes=(100000 1000000)
[ "${ten_million:-0}" = 1 ] && sizes+=(10000000)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The bytes the payroll of N loans occupies (about 1,060 a loan), twice over while the
# generation sorts its movements, when it is not there yet.
room_needed_kb() {
  local loans=$1
  [ -f "$build/bench-payroll-$loans.db" ] && { echo 0; return; }
  echo $((loans * 2 * 1060 / 1024))
}

measure() {
  local label=$1
  shift
  /usr/bin/time -v "$host" "$@" > /dev/null 2> "$scratch/time" || { echo "failed: $label" >&2; tail -5 "$scratch/time" >&2; exit 1; }
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time")
  local wall
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$scratch/time")
  printf '  %-16s %8.1f MB  %s\n' "$label" "$(echo "$kb / 1024" | bc -l)" "$wall"
}

previous_loans="" previous_kb=""
for loans in "${sizes[@]}"; do
  free_kb=$(df -Pk "$build" | awk 'NR == 2 {print $4}')
  need_kb=$(room_needed_kb "$loans")
  if [ $((free_kb - need_kb)) -lt $((reserve_gb * 1024 * 1024)) ]; then
    echo "== $loans loans: skipped, the disk has $((free_kb / 1024 / 1024)) GB free and the payroll needs $((need_kb / 1024 / 1024)) GB beside the $reserve_gb GB kept free"
    continue
  fi
  db=$(SQLITE_TMPDIR=$build bash bench/make_payroll.sh "$loans")
  echo "== $loans loans ($(du -h "$db" | cut -f1)): peak resident memory, wall time ($host)"
  measure "1 process" liquidate --period 2024-01 --db "$db" --out "$scratch/rows.csv"
  one_kb=$kb
  measure "--jobs 8" liquidate --period 2024-01 --db "$db" --out "$scratch/rows.csv" --jobs 8
  if [ -n "$previous_loans" ]; then
    printf '  growth of the peak from %s loans, 1 process: %.0f bytes a loan\n' "$previous_loans" \
      "$(echo "($one_kb - $previous_kb) * 1024 / ($loans - $previous_loans)" | bc -l)"
  fi
  previous_loans=$loans previous_kb=$one_kb
done
