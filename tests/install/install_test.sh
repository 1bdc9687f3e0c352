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
# The README's line as printed (with the build's own sanitizer flags, when it has them), for a
# host that then starts with no LD_LIBRARY_PATH.
line=$(sed -n 's/^    \(cc my_host\.c .*\)$/\1/p' "$source/README.md")
[ -n "$line" ] || fail "the README shows no pkg-config line"
mkdir "$tmp/pc-host"
cp "$source/tests/install/consumer.c" "$tmp/pc-host/my_host.c"
(cd "$tmp/pc-host" && eval "cc $c_flags $linker_flags ${line#cc }") || fail "the README's line does not build: $line"
[ "$(cd "$tmp/pc-host" && env -u LD_LIBRARY_PATH ./a.out "$module")" = "$wanted" ] ||
  fail "the host built by the README's line gave another outcome: $line"

# The Python binding's README loads the module from where the install puts it.
readme_module=$(sed -n 's/^ *module = Module("\([^"]*\)").*/\1/p' "$source/bindings/python/README.md")
case "$readme_module" in
  /opt/cuopr/*) [ -f "$prefix/${readme_module#/opt/cuopr/}" ] || fail "no $readme_module in the install" ;;
  *) fail "the Python README loads '$readme_module', not a file of the prefix /opt/cuopr" ;;
esac
if ! grep -q fsanitize <<< "$c_flags"; then
  PYTHONPATH=$source/bindings/python python3 -c 'import sys, cuopr; cuopr.Module(sys.argv[1])' \
    "$prefix/${readme_module#/opt/cuopr/}" || fail "the Python binding does not load the installed module"
fi

# The README's sample of --version, as printed, for the prefix it is installed in.
sample=$(sed -n '/^    \$ \/opt\/cuopr\/bin\/cuopr-host --version$/,/^$/p' "$source/README.md" | sed -n 's/^    //p')
[ -n "$sample" ] || fail "the README shows no sample of --version"
[ "$("$prefix/bin/cuopr-host" --version)" = "$(tail -n +2 <<< "$sample" | sed "s|/opt/cuopr|$prefix|")" ] ||
  fail "--version prints otherwise than the README shows: $("$prefix/bin/cuopr-host" --version)"

# cuopr-host's default module is the installed one, wherever the prefix is.
case_file=$source/tests/cases/capital/worked_example.json
python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["case"]))' "$case_file" > "$tmp/case.json"
"$prefix/bin/cuopr-host" run-case "$tmp/case.json" > "$tmp/outcome.json" || fail "the installed cuopr-host run-case"
python3 - "$case_file" "$tmp/outcome.json" <<'PY' || fail "the installed cuopr-host gave another outcome"
import json, sys
sys.exit(json.load(open(sys.argv[1]))["expected"] != json.load(open(sys.argv[2])))
PY
echo "ok: installed, found by find_package and by pkg-config, and run from a moved prefix"
