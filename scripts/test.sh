#!/usr/bin/env bash
# The one test command: installs the dependencies, builds from nothing and runs every test,
# in the plain build and in the address and undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in default sanitize; do
  echo "== $preset: configure, build, test"
  rm -rf "build/$preset"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The 32-bit Windows DLL under wine, when its script is there.
if [ -f scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi
echo "== all tests passed"
