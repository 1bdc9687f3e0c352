#!/usr/bin/env bash
# The generated payroll of N loans for the benchmarks (bench/generate_payroll.sql), made once
# in the build folder and kept; prints its path. HOST names the cuopr-host that makes its
# schema (default: the one of BUILD).
#   bash bench/make_payroll.sh LOANS
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
loans=$1
host=${HOST:-$build/bin/cuopr-host}
[ -x "$host" ] || { echo "no cuopr-host at $host: build first or set HOST" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)" >&2; exit 1; }
db="$build/bench-payroll-$loans.db"
if [ ! -f "$db" ]; then
  echo "generating $db ($loans loans)" >&2
  rm -f "$db.tmp"
  "$host" init --db "$db.tmp" > /dev/null
  { echo ".parameter set :loans $loans"; cat bench/generate_payroll.sql; } | sqlite3 "$db.tmp"
  mv "$db.tmp" "$db"
fi
echo "$db"
