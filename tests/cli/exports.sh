#!/usr/bin/env bash
# The module's dynamic symbol table defines the procedure and nothing else: the symbol CUOPR
# in version node F (CUOPR@@F), beside the node's own name that ELF versioning adds. The
# host-side library exports what cuoprhost.def lists, as cuoprhost.dll does.
#   exports.sh MODULE [HOSTLIB DEF_FILE]
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
expected=$(printf 'CUOPR@@F\nF\n')
if [ "$symbols" != "$expected" ]; then
  echo "unexpected exports of $1:"; echo "$symbols"; exit 1
fi
echo "ok: $1 exports CUOPR@@F only"
if [ $# -ge 3 ]; then
  listed=$(sed -n '/^EXPORTS/,$p' "$3" | sed -n 's/^ \+\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | sort)
  exported=$(nm -D --defined-only "$2" | awk '$2 == "T" {print $3}' | sort)
  if [ "$listed" != "$exported" ]; then
    echo "exports of $2 differ from $3:"; diff <(echo "$listed") <(echo "$exported") || true; exit 1
  fi
  echo "ok: $2 exports the $(echo $listed | wc -w) functions of $(basename "$3")"
fi
