#!/usr/bin/env bash
# The one test command: installs the dependencies, builds from nothing and runs every test,
# in the plain build and in the address and undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== layout (clang-format)"
bash scripts/format.sh --check

echo "== layers of the reference host (no include points up)"
bash scripts/check-layers.sh

# The machine reports more processors than it has cores to spare; CUOPR_JOBS overrides.
jobs=${CUOPR_JOBS:-4}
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
# Each fuzz target for a bounded time; a finding fails the run.
bash scripts/fuzz.sh "${CUOPR_FUZZ_SECONDS:-60}"

echo "== all tests passed"
