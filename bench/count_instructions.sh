#!/usr/bin/env bash
# Instructions per call of the module, for each path, counted by callgrind (the same figure
# on a busy machine as on an idle one). Only what runs inside CUOPR@F counts, the memory host's
# routines included.
#   bash bench/count_instructions.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
build=${1:-build/default}
calls=1000
tool="$build/bin/module_call_count"
[ -x "$tool" ] || { echo "build $tool first: cmake --build --preset default --target module_call_count"; exit 1; }
command -v valgrind > /dev/null || { echo "valgrind is needed (apt-get install valgrind)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-20s %12s\n' path instructions/call
# class_a_notes: class_a_normal with a `note` entry that only counts the notes.
for path in class_a_normal class_v_elapsed class_p additional_charge trace_on movements_20 class_a_notes; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$path" --toggle-collect=CUOPR "$tool" "$path" "$calls" \
    > /dev/null 2> "$out/$path.log"
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$path.log")
  printf '%-20s %12d\n' "$path" $((total / calls))
done
