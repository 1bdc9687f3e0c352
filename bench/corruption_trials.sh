#!/usr/bin/env bash
# Damaged database files: TRIALS copies of a demo payroll, each with two bits flipped at random
# places of the file (the same places for the same trial), liquidated without and with
# --verify (SQLite's integrity check). Counts how each run ended: the rows of the whole file,
# other rows with status 0 (damage that no one notices), a refusal, a crash; what --verify made
# of each; and whether SQLite's quick check (sqlite3 FILE 'PRAGMA quick_check'), which leaves
# out the indexes, finds the damage.
#   bash bench/corruption_trials.sh [TRIALS] [EMPLOYEES]      (default 300 trials, 300 employees)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
host="$build/bin/cuopr-host"
trials=${1:-300}
employees=${2:-300}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$host" demo --db "$work/whole.db" --employees "$employees" > /dev/null
"$host" liquidate --db "$work/whole.db" --period 2024-01 --out "$work/whole.csv" 2> /dev/null

# How a run ended: same, other, refused or crashed.
outcome() {
  local status=$1 rows=$2
  if [ "$status" -ge 128 ]; then echo crashed
  elif [ "$status" -ne 0 ]; then echo refused
  elif cmp -s "$rows" "$work/whole.csv"; then echo same
  else echo other
  fi
}

declare -A tally
for trial in $(seq "$trials"); do
  cp "$work/whole.db" "$work/damaged.db"
  python3 - "$work/damaged.db" "$trial" <<'EOF'
import random, sys
path, trial = sys.argv[1], int(sys.argv[2])
rng = random.Random(trial)
with open(path, "r+b") as f:
    size = f.seek(0, 2)
    for _ in range(2):
        at, bit = rng.randrange(size), rng.randrange(8)
        f.seek(at); byte = f.read(1)[0]
        f.seek(at); f.write(bytes([byte ^ (1 << bit)]))
EOF
  rm -f "$work/plain.csv" "$work/verified.csv"
  set +e
  "$host" liquidate --db "$work/damaged.db" --period 2024-01 --out "$work/plain.csv" 2> /dev/null
  plain=$(outcome $? "$work/plain.csv")
  "$host" liquidate --db "$work/damaged.db" --period 2024-01 --out "$work/verified.csv" --verify 2> "$work/verified.err"
  verified=$(outcome $? "$work/verified.csv")
  set -e
  grep -q "fails SQLite's integrity check" "$work/verified.err" && verified="refused by the integrity check"
  quick=found
  [ "$(sqlite3 "$work/damaged.db" "PRAGMA quick_check" 2>&1 | head -1)" = ok ] && quick="not found"
  key="$plain|$verified|$quick"
  tally[$key]=$(( ${tally[$key]:-0} + 1 ))
done

echo "$trials trials, two bits flipped in a demo payroll of $employees employees ($(stat -c %s "$work/whole.db") bytes)"
printf '  %-10s %-32s %-16s %s\n' "without" "with --verify" "quick check" "trials"
for key in "${!tally[@]}"; do
  IFS='|' read -r plain verified quick <<< "$key"
  printf '  %-10s %-32s %-16s %d\n' "$plain" "$verified" "$quick" "${tally[$key]}"
done | sort
