#!/usr/bin/env bash
# Lays out every C and C++ source of the project with clang-format (.clang-format);
# --check lists the files whose layout differs and fails, changing nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
