#!/usr/bin/env bash
# The module's dynamic symbol table defines the procedure and nothing else: the symbol CUOPR
# in version node F (CUOPR@@F), beside the node's own name that ELF versioning adds.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
expected=$(printf 'CUOPR@@F\nF\n')
if [ "$symbols" != "$expected" ]; then
  echo "unexpected exports of $1:"; echo "$symbols"; exit 1
fi
echo "ok: $1 exports CUOPR@@F only"
