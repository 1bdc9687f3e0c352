#!/usr/bin/env bash
# cmake --install of a build into a prefix of its own: the files in their places, no build
# path in any dynamic section, a host of another build found through find_package(cuopr
# CONFIG) and through pkg-config, and cuopr-host running a golden case with its default
# module, also after the whole prefix has been moved.
#   install_test.sh BUILD_DIR SOURCE_DIR [C_FLAGS [LINKER_FLAGS]]   (the build's own, for its sanitizers)
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
c_flags=${3:-} linker_flags=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log"
for f in include/cuopr/host_api.h include/cuopr/records.h lib/libcuopr.so lib/libcuoprhost.so bin/cuopr-host \
         lib/cmake/cuopr/cuoprConfig.cmake lib/pkgconfig/cuopr.pc; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done

# The libraries and the program find each other relative to themselves.
for f in lib/libcuopr.so lib/libcuoprhost.so bin/cuopr-host; do
  dynamic=$(readelf -d "$prefix/$f")
  if grep -qF -e "$build" -e "$source" <<< "$dynamic"; then fail "$f names a build path: $(grep -i path <<< "$dynamic")"; fi
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<< "$dynamic")
  case "$f:$runpath" in
    lib/libcuopr.so:'$ORIGIN' | lib/libcuoprhost.so: | bin/cuopr-host:'$ORIGIN/../lib') ;;
    *) fail "$f has the RUNPATH '$runpath'" ;;
  esac
done

# A host of another build, with find_package.
cmake -S "$source/tests/install" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$c_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" > "$tmp/consumer.log" ||
  { cat "$tmp/consumer.log"; fail "find_package(cuopr CONFIG)"; }
cmake --build "$tmp/consumer" > "$tmp/consumer-build.log" || { cat "$tmp/consumer-build.log"; fail "build with find_package"; }
module=$(cat "$tmp/consumer/module_file.txt")
[ "$module" = "$prefix/lib/libcuopr.so" ] || fail "cuopr_MODULE is '$module'"
wanted=$'K01 2000\nrefusal 0'
[ "$("$tmp/consumer/consumer" "$module")" = "$wanted" ] || fail "the find_package consumer gave another outcome"

# The same host with pkg-config, after the prefix has been moved whole.
mv "$prefix" "$tmp/moved"
prefix=$tmp/moved
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
module=$(realpath "$(pkg-config --variable=module cuopr)")
[ "$module" = "$prefix/lib/libcuopr.so" ] || fail "pkg-config gives the module '$module'"
# shellcheck disable=SC2046,SC2086
cc -std=c99 $c_flags $linker_flags -o "$tmp/consumer-pc" "$source/tests/install/consumer.c" \
  $(pkg-config --cflags --libs cuopr) -ldl \
  -Wl,-rpath,"$(pkg-config --variable=libdir cuopr)"
[ "$("$tmp/consumer-pc" "$module")" = "$wanted" ] || fail "the pkg-config consumer gave another outcome"

# cuopr-host's default module is the installed one, wherever the prefix is.
case_file=$source/tests/cases/capital/worked_example.json
python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["case"]))' "$case_file" > "$tmp/case.json"
"$prefix/bin/cuopr-host" run-case "$tmp/case.json" > "$tmp/outcome.json" || fail "the installed cuopr-host run-case"
python3 - "$case_file" "$tmp/outcome.json" <<'PY' || fail "the installed cuopr-host gave another outcome"
import json, sys
sys.exit(json.load(open(sys.argv[1]))["expected"] != json.load(open(sys.argv[2])))
PY
echo "ok: installed, found by find_package and by pkg-config, and run from a moved prefix"
