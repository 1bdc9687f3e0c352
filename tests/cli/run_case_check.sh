#!/usr/bin/env bash
# cuopr-host run-case on golden files as they are ({description, case, expected}): the README's
# example runs; --check passes every golden case, and on a file whose expected outcome is
# changed prints each difference with its path and exits 11; what --check cannot use is refused.
set -euo pipefail
host=$1 cases=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
status_of() { set +e; "$@" > "$tmp/out" 2> "$tmp/err"; echo $? > "$tmp/status"; set -e; cat "$tmp/status"; }

# The README's example: a golden file runs as it is, and gives its expected outcome.
example=$cases/capital/worked_example.json
[ "$(status_of "$host" run-case "$example")" -eq 0 ] || { cat "$tmp/err"; fail "run-case of a golden file"; }
python3 - "$example" "$tmp/out" <<'PY' || fail "the golden file's outcome is not its expected one"
import json, sys
sys.exit(json.load(open(sys.argv[1]))["expected"] != json.load(open(sys.argv[2])))
PY

# Every golden case, with --check, in one run.
mapfile -t files < <(find "$cases" -name '*.json' | sort)
[ "$(status_of "$host" run-case --check "${files[@]}")" -eq 0 ] || { cat "$tmp/out" "$tmp/err"; fail "--check of the golden cases"; }
[ "$(cat "$tmp/out")" = "${#files[@]} of ${#files[@]} cases give their expected outcome" ] ||
  fail "--check printed: $(cat "$tmp/out")"

# An expected outcome changed in three places: each difference named, status 11; the file
# that still matches is not listed.
python3 - "$example" "$tmp/changed.json" <<'PY'
import json, sys
golden = json.load(open(sys.argv[1]))
golden["expected"]["rows"][0]["amount"] = 1950
golden["expected"]["trace"].pop()
golden["expected"]["ended"] = 0
json.dump(golden, open(sys.argv[2], "w"))
PY
[ "$(status_of "$host" run-case --check "$tmp/changed.json" "$cases/refusals/msp_170_bytes.json")" -eq 11 ] ||
  { cat "$tmp/out" "$tmp/err"; fail "--check of a changed outcome: status $(cat "$tmp/status"), expected 11"; }
cat > "$tmp/wanted" <<WANTED
$tmp/changed.json: the outcome differs from the expected one ($(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["description"])' "$example"))
  rows[0].amount: expected 1950, calculated 1951.0
  trace[7]: expected nothing, calculated " 2. CMP:Cpto_K K01 CuotaK\$ 1951 SldTtl\$ 5000"
  ended: expected 0, calculated false
1 of 2 cases give their expected outcome
WANTED
diff "$tmp/wanted" "$tmp/out" || fail "--check printed other differences"

# A golden file in an array, and as a line of --jsonl, runs its case.
python3 -c 'import json, sys; g = json.load(open(sys.argv[1])); print(json.dumps([g, g["case"]]))' "$example" > "$tmp/array.json"
[ "$(status_of "$host" run-case --check "$tmp/array.json")" -eq 1 ] || fail "--check took a case with no expected outcome"
grep -q "array.json: case 2: no expected outcome to check against" "$tmp/err" || { cat "$tmp/err"; fail "message"; }
python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))))' "$example" > "$tmp/line.jsonl"
[ "$(status_of "$host" run-case --jsonl < "$tmp/line.jsonl")" -eq 0 ] || { cat "$tmp/err"; fail "--jsonl of a golden line"; }
python3 - "$example" "$tmp/out" <<'PY' || fail "the golden line's outcome is not its expected one"
import json, sys
sys.exit(json.load(open(sys.argv[1]))["expected"] != json.loads(open(sys.argv[2]).read()))
PY

# What cannot be used: a key that no golden file has; several files without --check; --check
# with --jsonl.
python3 -c 'import json, sys; g = json.load(open(sys.argv[1])); g["expect"] = g.pop("expected"); print(json.dumps(g))' "$example" > "$tmp/misspelt.json"
[ "$(status_of "$host" run-case "$tmp/misspelt.json")" -eq 1 ] || fail "a misspelt key of a golden file was taken"
grep -q "misspelt.json: expect: no such key in a golden file" "$tmp/err" || { cat "$tmp/err"; fail "message"; }
[ "$(status_of "$host" run-case "$example" "$example")" -eq 2 ] || fail "several files without --check"
[ "$(status_of "$host" run-case --check --jsonl < /dev/null)" -eq 2 ] || fail "--check with --jsonl"
# The README's sample of --check, as printed: the worked example with its first amount
# changed and its last trace line taken away.
root=$(cd "$cases/../.." && pwd)
sample=$(sed -n '/^    \$ cuopr-host run-case --check /,/^$/p' "$root/README.md" | sed 's/^    //')
[ -n "$sample" ] || fail "the README shows no sample of --check"
python3 - "$example" "$tmp/changed.json" <<'PY'
import json, sys
golden = json.load(open(sys.argv[1]))
golden["expected"]["rows"][0]["amount"] = 1950
golden["expected"]["trace"].pop()
json.dump(golden, open(sys.argv[2], "w"))
PY
command=$(head -n 1 <<< "$sample")
read -r -a words <<< "${command#\$ cuopr-host }"
words=("${words[@]//\/tmp\//$tmp/}")
set +e
printed=$(cd "$root" && "$host" "${words[@]}" 2>&1)
set -e
printed=${printed//$tmp\//\/tmp\/}
[ "$printed" = "$(tail -n +2 <<< "$sample" | sed '/^$/d')" ] ||
  fail "--check prints otherwise than the README shows:"$'\n'"$printed"
echo "ok: golden files run as they are; --check over ${#files[@]} cases, and as the README shows"
