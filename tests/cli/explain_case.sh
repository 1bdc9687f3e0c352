#!/usr/bin/env bash
# cuopr-host explain-case: every golden case explained through the command line, from a file
# of them all and one case a line (--jsonl), gives the same JSON objects both ways, each with
# the case's expected rows; the text form has a heading and the rows for each case; a refused
# call makes the status 9; --jsonl asks for --format json.
set -euo pipefail
host=$1 cases=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mapfile -t files < <(find "$cases" -name '*.json' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "no cases under $cases"; exit 1; }
python3 - "$tmp" "${files[@]}" <<'PY'
import json, sys
cases = [json.load(open(f)) for f in sys.argv[2:]]
with open(sys.argv[1] + "/all.json", "w") as out:
    json.dump([c["case"] for c in cases], out)
with open(sys.argv[1] + "/in.jsonl", "w") as out:
    out.writelines(json.dumps(c["case"]) + "\n" for c in cases)
with open(sys.argv[1] + "/rows.jsonl", "w") as out:
    out.writelines(json.dumps(c["expected"]["rows"]) + "\n" for c in cases)
PY
set +e
"$host" explain-case --format json "$tmp/all.json" > "$tmp/file.jsonl" 2> "$tmp/file.err"
s=$?
set -e
[ "$s" -eq 9 ] || { echo "explain-case FILE: status $s, expected 9 (the golden cases hold refused calls)"; exit 1; }
set +e
"$host" explain-case --jsonl --format json < "$tmp/in.jsonl" > "$tmp/lines.jsonl" 2> "$tmp/lines.err"
s=$?
set -e
[ "$s" -eq 9 ] || { echo "explain-case --jsonl: status $s, expected 9"; cat "$tmp/lines.err"; exit 1; }
cmp "$tmp/file.jsonl" "$tmp/lines.jsonl" || { echo "a file and its lines explain differently"; exit 1; }
python3 - "$tmp/file.jsonl" "$tmp/rows.jsonl" <<'PY'
import json, sys
out = [json.loads(l) for l in open(sys.argv[1])]
rows = [json.loads(l) for l in open(sys.argv[2])]
assert len(out) == len(rows), f"{len(out)} explanations for {len(rows)} cases"
for i, (e, r) in enumerate(zip(out, rows)):
    assert [(x["concept"], x["amount"]) for x in e["rows"]] == [(x["concept"], x["amount"]) for x in r], f"case {i + 1}"
    assert e["sections"] and all("step" in n and "name" in n and "kind" in n and "value" in n for n in e["notes"]), i + 1
PY
set +e
"$host" explain-case "$tmp/all.json" > "$tmp/text.txt" 2> /dev/null
s=$?
set -e
[ "$s" -eq 9 ] || { echo "explain-case text: status $s, expected 9"; exit 1; }
[ "$(grep -c '^Loan ' "$tmp/text.txt")" -eq "${#files[@]}" ] || { echo "expected a heading for each case"; exit 1; }
[ "$(grep -c -e '^Rows posted: ' -e '^No rows posted.$' "$tmp/text.txt")" -eq "${#files[@]}" ] ||
  { echo "expected the rows of each case"; exit 1; }
set +e
"$host" explain-case --jsonl < "$tmp/in.jsonl" > /dev/null 2> "$tmp/usage.err"
s=$?
set -e
[ "$s" -eq 2 ] && grep -q -- '--format json' "$tmp/usage.err" || { echo "--jsonl without --format json: status $s"; exit 1; }
# A row that is no finite number: explained all the same, then said, and the status is 1.
infinite=$cases/storage/infinite_installment.json
python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["case"]))' "$infinite" > "$tmp/infinite.jsonl"
for form in file jsonl; do
  set +e
  if [ "$form" = file ]; then
    "$host" explain-case "$infinite" > "$tmp/inf.out" 2> "$tmp/inf.err"
  else
    "$host" explain-case --jsonl --format json < "$tmp/infinite.jsonl" > "$tmp/inf.out" 2> "$tmp/inf.err"
  fi
  s=$?
  set -e
  [ "$s" -eq 1 ] || { echo "explain-case ($form) of a row that is no finite number: status $s, not 1"; exit 1; }
  grep -q 'bad data: the row K01 inf is no finite number' "$tmp/inf.err" || { cat "$tmp/inf.err"; exit 1; }
  grep -q 'K01' "$tmp/inf.out" || { echo "explain-case ($form): no explanation before the status"; exit 1; }
done

# A setting cut inside a UTF-8 sequence: its notes in the JSON as hex.
"$host" explain-case --format json "$cases/storage/setting_cut_inside_utf8_as_hex.json" > "$tmp/cut.json"
python3 - "$tmp/cut.json" <<'PY'
import json, sys
notes = json.load(open(sys.argv[1]))["notes"]
values = {n["name"]: n["value"] for n in notes if n["step"] == "interest_method" and n["kind"] == "text"}
assert values["MSP:TpCalcInt"] == {"hex": "4e4e4ec3"}, values
assert values["LOC:TpCalcInt"] == {"hex": "4e4e4ec3"}, values
PY
echo "ok: ${#files[@]} cases"
