#!/usr/bin/env bash
# The first command to run: installs what the build needs, builds, writes the demo payroll
# and liquidates its period 2024-01 through the module, then shows the first rows and the
# totals. The files stay in build/demo/ (the database, the rows, the trace, the report).
#   bash scripts/demo.sh [EMPLOYEES]      (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
employees=${1:-1000}

bash scripts/install-deps.sh
echo "== build"
cmake --preset default > /dev/null
cmake --build --preset default -j "$(nproc)" | grep -E "error|warning|Built target cuopr" || true

host=build/default/bin/cuopr-host
dir=build/demo
mkdir -p "$dir"
rm -f "$dir/payroll.db"
echo "== demo payroll"
"$host" demo --db "$dir/payroll.db" --employees "$employees"
echo "== liquidation of 2024-01"
if ! summary=$("$host" liquidate --db "$dir/payroll.db" --period 2024-01 --out "$dir/2024-01.csv" \
                 --trace "$dir/2024-01-trace.txt" --report "$dir/2024-01.html" 2>&1); then
  echo "$summary"
  exit 1
fi
echo "first rows of $dir/2024-01.csv:"
head -n 11 "$dir/2024-01.csv"
echo "..."
echo
echo "$summary" | sed 's/^cuopr-host liquidate: //'
echo
echo "rows: $dir/2024-01.csv   trace: $dir/2024-01-trace.txt   database: $dir/payroll.db"
echo "report (open it in a browser): $dir/2024-01.html"
