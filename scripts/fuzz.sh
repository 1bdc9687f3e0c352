#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined-behaviour sanitizers)
# and runs each for a bounded time; any finding fails the run and is left in build/fuzz/findings.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "${CUOPR_JOBS:-4}" --target storage_fuzz procedure_fuzz

dir=build/fuzz
mkdir -p "$dir/corpus/storage" "$dir/corpus/procedure" "$dir/findings"
# The procedure target reads a JSON case as that case: the golden cases seed it.
while IFS= read -r f; do
  python3 -c 'import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1]))["case"]))' "$f" \
    > "$dir/corpus/procedure/seed-$(basename "$(dirname "$f")")-$(basename "$f" .json)"
done < <(find tests/cases -name '*.json' | sort)

status=0
for target in storage procedure; do
  echo "== fuzzing ${target}_fuzz for ${seconds}s"
  if ! "$dir/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/${target}-" "$dir/corpus/$target" > "$dir/${target}.log" 2>&1; then
    echo "finding in ${target}_fuzz: see $dir/${target}.log and $dir/findings/"
    tail -n 30 "$dir/${target}.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$dir/${target}.log" || true
done
exit $status
