#!/usr/bin/env bash
# cuopr-host run-case --jsonl: every golden case through the command line, in one process,
# gives its expected outcome, line by line and in order; a bad line gets an error in its
# place and the exit status says so; a refused call is said on standard error and in the status.
set -euo pipefail
host=$1 cases=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mapfile -t files < <(find "$cases" -name '*.json' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "no cases under $cases"; exit 1; }
python3 - "$tmp" "${files[@]}" <<'PY'
import json, sys
cases = [json.load(open(f)) for f in sys.argv[2:]]
with open(sys.argv[1] + "/in.jsonl", "w") as out:
    out.writelines(json.dumps(c["case"]) + "\n" for c in cases)
with open(sys.argv[1] + "/expected.jsonl", "w") as out:
    out.writelines(json.dumps(c["expected"]) + "\n" for c in cases)
PY
# The cases whose call the module refuses make the status 9, each said with its line.
set +e
"$host" run-case --jsonl < "$tmp/in.jsonl" > "$tmp/out.jsonl" 2> "$tmp/err.txt"
status=$?
set -e
refused=$(python3 -c 'import json, sys; print(sum(json.loads(l)["refused"] is not None for l in open(sys.argv[1])))' "$tmp/expected.jsonl")
wanted=0
[ "$refused" -eq 0 ] || wanted=9
[ "$status" -eq "$wanted" ] || { echo "exit status $status, expected $wanted"; cat "$tmp/err.txt"; exit 1; }
[ "$(grep -c 'the module refused the call' "$tmp/err.txt" || true)" -eq "$refused" ] ||
  { echo "expected $refused refusals said on standard error"; cat "$tmp/err.txt"; exit 1; }
python3 - "$tmp/out.jsonl" "$tmp/expected.jsonl" <<'PY'
import json, sys
out = [json.loads(l) for l in open(sys.argv[1])]
exp = [json.loads(l) for l in open(sys.argv[2])]
assert len(out) == len(exp), f"{len(out)} outcomes for {len(exp)} cases"
bad = [i + 1 for i, (o, e) in enumerate(zip(out, exp)) if o != e]
assert not bad, f"lines with another outcome: {bad}"
PY
# A bad line between two good ones: an error in its place, the others still run.
head -n 1 "$tmp/in.jsonl" > "$tmp/mixed.jsonl"
echo '{"MSP": {"EMPLEADO": "an employee code that is far too long"}}' >> "$tmp/mixed.jsonl"
head -n 1 "$tmp/in.jsonl" >> "$tmp/mixed.jsonl"
set +e
"$host" run-case --jsonl < "$tmp/mixed.jsonl" > "$tmp/mixed.out" 2> "$tmp/mixed.err"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
[ "$(wc -l < "$tmp/mixed.out")" -eq 3 ] || { echo "expected 3 lines of output"; exit 1; }
grep -q 'line 2: MSP.EMPLEADO' "$tmp/mixed.err" || { echo "error does not name line and key"; cat "$tmp/mixed.err"; exit 1; }
echo "ok: ${#files[@]} cases"
