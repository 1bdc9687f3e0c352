#!/usr/bin/env bash
# Fails when a source of the reference host includes a layer above its own, or a layer beside
# it: each folder of refhost/ uses only itself and the layers below it, so that no include
# points up and the layers have no cycle; and when a store engine is named outside the store.
# docs/architecture.md says what each layer is.
set -euo pipefail
cd "$(dirname "$0")/.."

# From the bottom up; the folders of one line are beside each other.
layers=(
  "text"
  "files session"
  "terminal explain"
  "store"
  "cases demo outputs"
  "run"
  "report"
  "commands"
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

status=0
for folder in refhost/*/; do
  folder=$(basename "$folder")
  if [ -z "${rank[$folder]+set}" ]; then
    echo "refhost/$folder/: a folder of no layer (add it to scripts/check-layers.sh and docs/architecture.md)"
    status=1
  fi
done
for file in $(find refhost -name '*.h' -o -name '*.cpp' | sort); do
  own=$(echo "$file" | cut -d/ -f2)
  [ -n "${rank[$own]+set}" ] || continue
  while IFS= read -r line; do
    number=${line%%:*}
    used=$(echo "$line" | sed -E 's/^[0-9]+:#include "refhost\/([^/"]+).*/\1/')
    if [ "$used" = "$own" ]; then continue; fi
    if [ -z "${rank[$used]+set}" ]; then
      echo "$file:$number: includes refhost/$used, which is no layer"
      status=1
    elif [ "${rank[$used]}" -ge "${rank[$own]}" ]; then
      echo "$file:$number: $own/ includes $used/, which is not below it"
      status=1
    fi
  done < <(grep -n '^#include "refhost/' "$file" || true)
done
# The engine of a location is named only inside store/ (the cases run on an in-memory SQLite
# database of the schema, and so name SQLite too).
while IFS= read -r hit; do
  echo "$hit: an engine of the store named outside store/"
  status=1
done < <(grep -rnE '#include "refhost/store/(sqlite|postgres)/|is_server_uri' refhost --include='*.h' --include='*.cpp' |
  grep -vE '^refhost/(store|cases)/' || true)
if [ "$status" -eq 0 ]; then echo "layers: every include points down; the engines are named only in the store"; fi
exit "$status"
