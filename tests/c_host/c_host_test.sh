#!/usr/bin/env bash
# The example C host (examples/c-host), built as an integrator builds it: copied out of the
# source tree and built only against an installed CUOPR, once with find_package(cuopr CONFIG)
# and once with pkg-config; each build runs every golden case and must give its expected
# outcome; a wrong line of its input is refused with its line number.
#   c_host_test.sh BUILD_DIR SOURCE_DIR [C_FLAGS [LINKER_FLAGS]]   (the build's own, for its sanitizers)
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
c_flags=${3:-} linker_flags=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
cp -r "$source/examples/c-host" "$tmp/example"
python3 "$source/tests/c_host/golden_loans.py" lines "$source/tests/cases" > "$tmp/loans.txt"
# The golden cases that the module refuses make the host's status 9.
wanted_status=0
if python3 - "$source/tests/cases" <<'PY'; then wanted_status=9; fi
import json, pathlib, sys
sys.exit(not any(json.loads(p.read_text())["expected"]["refused"] for p in pathlib.Path(sys.argv[1]).rglob("*.json")))
PY

# Runs a build of the host over every golden case and compares the outcomes.
check() {
  local host=$1 what=$2 status=0
  "$host" < "$tmp/loans.txt" > "$tmp/outcomes.jsonl" 2> "$tmp/errors.txt" || status=$?
  [ "$status" -eq "$wanted_status" ] || { cat "$tmp/errors.txt"; fail "$what ended with status $status, not $wanted_status"; }
  python3 "$source/tests/c_host/golden_loans.py" compare "$source/tests/cases" "$tmp/outcomes.jsonl" "$what" ||
    fail "$what gave other outcomes"
}

# With find_package, in a build folder of its own.
cmake -S "$tmp/example" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_C_FLAGS="-Werror $c_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" > "$tmp/configure.log" || { cat "$tmp/configure.log"; fail "configure"; }
cmake --build "$tmp/cmake-build" > "$tmp/build.log" || { cat "$tmp/build.log"; fail "build with find_package"; }
check "$tmp/cmake-build/cuopr_c_host" "the C host built with find_package"

# With pkg-config and its Makefile, in its own folder.
PKG_CONFIG_PATH=$tmp/prefix/lib/pkgconfig make -C "$tmp/example" CFLAGS="-O2 -Werror $c_flags" \
  LDFLAGS="$linker_flags" > "$tmp/make.log" || { cat "$tmp/make.log"; fail "build with pkg-config"; }
check "$tmp/example/cuopr_c_host" "the C host built with pkg-config"

# A wrong line: refused with its number, and no call made for it.
host=$tmp/example/cuopr_c_host
printf 'field\tMSP\tEMPLEADO\tE01\nfield\tMSP\tCuota\tten\ncall\n' > "$tmp/bad.txt"
status=0
"$host" < "$tmp/bad.txt" > "$tmp/bad.out" 2> "$tmp/bad.err" || status=$?
[ "$status" -eq 1 ] && [ ! -s "$tmp/bad.out" ] && grep -q "line 2: MSP.Cuota: no amount" "$tmp/bad.err" ||
  { cat "$tmp/bad.err"; fail "a wrong line: status $status"; }
printf 'field\tMSP\tEMPLEADO\tE01\n' > "$tmp/unfinished.txt"
status=0
"$host" < "$tmp/unfinished.txt" > /dev/null 2> "$tmp/unfinished.err" || status=$?
[ "$status" -eq 1 ] && grep -q "ends inside a loan" "$tmp/unfinished.err" || fail "an input that ends inside a loan"
echo "ok: the C host, built with find_package and with pkg-config, gives every golden case's outcome"
