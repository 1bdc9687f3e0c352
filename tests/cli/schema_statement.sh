#!/usr/bin/env bash
# docs/schema.md shows the statement on LIB exactly as the module hands it over: the
# statement of the worked example's outcome is one line of the document, blanks and all.
set -euo pipefail
source=$1
statement=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["expected"]["sql"][0])' \
  "$source/tests/cases/capital/worked_example.json")
grep -qxF -- "$statement" "$source/docs/schema.md" ||
  { echo "docs/schema.md does not show the statement: $statement"; exit 1; }
echo "ok: docs/schema.md shows $statement"
