#!/usr/bin/env bash
# The cost of a period's report for a generated payroll of N loans: liquidate --commit with and
# without --report (and with --jobs 8), the report of the committed period with --jobs 1 and 8 (wall time and
# peak resident memory by /usr/bin/time -v), the size of the main page and of its companion
# pages, and the time headless Chromium takes to load and render the main page and one
# companion page (--dump-dom).
#   bash bench/report_bench.sh [LOANS]          (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
loans=${1:-1000000}
source bench/measured_run.sh
cp "$db" "$scratch/p.db"

pages() {
  local stem=$1
  local main companions total largest
  main=$(stat -c %s "$stem.html")
  companions=$(find "$scratch" -name "$(basename "$stem").loans-*.html" | wc -l)
  total=$(find "$scratch" -name "$(basename "$stem").loans-*.html" -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
  largest=$(find "$scratch" -name "$(basename "$stem").loans-*.html" -printf '%s\n' | sort -n | tail -1)
  printf '  %s: main page %.1f MB; %d companion pages, %.0f MB in all, the largest %.1f MB\n' "$(basename "$stem")" \
    "$(echo "$main / 1048576" | bc -l)" "$companions" "$(echo "$total / 1048576" | bc -l)" \
    "$(echo "${largest:-0} / 1048576" | bc -l)"
}

render() {
  local label=$1 page=$2
  local profile args start end
  profile=$(mktemp -d -p "$scratch")
  args=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
        --disable-sync "--user-data-dir=$profile")
  [ "$(id -u)" -ne 0 ] || args+=(--no-sandbox --disable-dev-shm-usage)
  start=$(date +%s.%N)
  chromium "${args[@]}" --dump-dom "file://$page" 2> /dev/null | wc -c > "$scratch/dom-bytes"
  end=$(date +%s.%N)
  printf '  %-48s %6.2f s (DOM of %.1f MB)\n' "$label" "$(echo "$end - $start" | bc -l)" \
    "$(echo "$(cat "$scratch/dom-bytes") / 1048576" | bc -l)"
}

echo "== $loans loans: wall time, peak resident memory ($host)"
cp "$db" "$scratch/plain.db"
measure "liquidate --commit" liquidate --db "$scratch/plain.db" --period 2024-01 --commit --out "$scratch/rows.csv"
measure "liquidate --commit --report" liquidate --db "$scratch/p.db" --period 2024-01 --commit \
  --out "$scratch/rows.csv" --report "$scratch/run.html"
cp "$db" "$scratch/p8.db"
measure "liquidate --commit --report --jobs 8" liquidate --db "$scratch/p8.db" --period 2024-01 --commit \
  --out "$scratch/rows.csv" --report "$scratch/run8.html" --jobs 8
measure "report" report --db "$scratch/p.db" --period 2024-01 --out "$scratch/period.html"
measure "report --jobs 8" report --db "$scratch/p.db" --period 2024-01 --out "$scratch/period8.html" --jobs 8
pages "$scratch/run"
pages "$scratch/period"
echo "== headless Chromium, load and render"
render "main page" "$scratch/period.html"
render "companion page 1" "$scratch/period.loans-0001.html"
