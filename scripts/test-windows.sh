#!/usr/bin/env bash
# The 32-bit Windows DLL: installs the cross tools and wine when missing, builds the mingw32
# preset from nothing, checks the DLL's export and imports, runs every golden case through
# cuopr.dll under wine and compares each outcome with the case's expected one, and packs
# the release zip. Runs with no terminal and no X display.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/mingw32
objdump=i686-w64-mingw32-objdump
started=$SECONDS

# --- the cross tools and wine
# wine32 is the i386 build of wine: the DLL is 32-bit and runs in a 32-bit prefix.
bash scripts/install-deps.sh g++-mingw-w64-i686 wine wine32:i386 python3

# --- build from nothing
echo "== mingw32: configure, build"
rm -rf "$build"
cmake --preset mingw32 > /dev/null
cmake --build --preset mingw32 -j "${CUOPR_JOBS:-2}"

# --- the export table holds exactly CUOPR@F
dll=$build/bin/cuopr.dll
exports=$($objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')
# The count of address entries, the line after "Number in:" (ordinal-only exports have no name).
address_entries=$($objdump -p "$dll" | sed -n '/^Number in:/{n;s/^\s*Export Address Table\s\+\([0-9a-f]\+\)$/\1/p}')
echo "exports of cuopr.dll: $exports"
if [ "$exports" != "CUOPR@F" ] || [ "${address_entries:-none}" != "00000001" ]; then
  echo "FAIL: the export table of cuopr.dll must hold exactly CUOPR@F" \
       "(names: ${exports:-none}; address entries: ${address_entries:-none})"
  exit 1
fi

# --- imports: Windows' own DLLs and cuoprhost.dll, no C++ or gcc runtime DLL
imports_ok=1
for binary in "$dll" "$build/bin/cuoprhost.dll" "$build/bin/wine_case_host.exe"; do
  imports=$($objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | sort -u)
  echo "imports of $(basename "$binary"): $(echo $imports)"
  for name in $imports; do
    case "${name,,}" in
      libstdc++*|libgcc*|libwinpthread*|libssp*|libatomic*|libgomp*|libquadmath*|lib*.dll)
        echo "FAIL: $(basename "$binary") imports the runtime DLL $name"
        imports_ok=0 ;;
    esac
  done
done
[ "$imports_ok" -eq 1 ] || exit 1

# --- cuoprhost.dll exports what cuoprhost.def lists, and the def makes an import library
def_exports=$(sed -n '/^EXPORTS/,$p' hostlib/cuoprhost.def | sed -n 's/^ \+\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | sort)
dll_exports=$($objdump -p "$build/bin/cuoprhost.dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
if [ "$def_exports" != "$dll_exports" ]; then
  echo "FAIL: cuoprhost.dll exports ($(echo $dll_exports)) differ from cuoprhost.def ($(echo $def_exports))"
  exit 1
fi
dlltool=$(command -v llvm-dlltool || command -v i686-w64-mingw32-dlltool) ||
  { echo "FAIL: no dlltool (llvm-dlltool or i686-w64-mingw32-dlltool) to make an import library"; exit 1; }
"$dlltool" -m i386 -d hostlib/cuoprhost.def -l "$build/cuoprhost-from-def.lib" ||
  { echo "FAIL: $dlltool cannot make an import library from cuoprhost.def"; exit 1; }
echo "cuoprhost.def: $(echo $def_exports | wc -w) exports, as the DLL's; $(basename "$dlltool") makes its import library"

# --- both DLLs carry a version resource: file and product version, description
python3 - "$dll" "$build/bin/cuoprhost.dll" "$(sed -n 's/^project(cuopr VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" <<'PY'
import sys
version = sys.argv[3] + ".0"
for path in sys.argv[1:3]:
    data = open(path, "rb").read()
    for key in ("VS_VERSION_INFO", "FileVersion", "ProductVersion", "FileDescription", version, "CUOPR"):
        if key.encode("utf-16-le") not in data:
            sys.exit(f"FAIL: {path} has no {key} in its version resource")
    print(f"{path}: version resource {version}")
PY
# cuopr-host --version reads the DLL's version resource (from the native build, when there is one).
if [ -x build/default/bin/cuopr-host ]; then
  project_version=$(sed -n 's/^project(cuopr VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  build/default/bin/cuopr-host --version --module "$dll" | tail -n 1 |
    grep -qx "module $dll: $project_version.0 (version resource)" ||
    { echo "FAIL: cuopr-host --version does not read the version of $dll"; exit 1; }
  echo "cuopr-host --version reads $project_version.0 from the version resource of cuopr.dll"
else
  echo "not checked: cuopr-host --version on cuopr.dll (no build/default/bin/cuopr-host; scripts/test.sh builds it first)"
fi

# --- every golden case under wine, in one wine process
export WINEPREFIX=$PWD/$build/wineprefix WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko: a console program needs neither, and their install would ask for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wineserver() { wineserver -k 2> /dev/null || true; }
trap stop_wineserver EXIT

echo "== wine: 32-bit prefix"
boot_started=$SECONDS
# The first start of a prefix sets it up, which takes a while; wait until it is done.
timeout 600 wineboot --init < /dev/null > "$build/wineboot.log" 2>&1 || {
  echo "FAIL: wineboot did not set up the prefix"; cat "$build/wineboot.log"; exit 1; }
timeout 600 wineserver -w
echo "prefix ready in $((SECONDS - boot_started)) s"

cases_dir=tests/cases
python3 tests/wine/golden_cases.py lines "$cases_dir" > "$build/cases.jsonl"
count=$(wc -l < "$build/cases.jsonl")
echo "== wine: $count cases of $cases_dir through cuopr.dll"
run_started=$SECONDS
status=0
timeout 600 wine "$build/bin/wine_case_host.exe" < "$build/cases.jsonl" > "$build/outcomes.jsonl" \
  2> "$build/wine_case_host.err" || status=$?
echo "ran in $((SECONDS - run_started)) s"
if [ "$status" -ne 0 ]; then
  echo "wine_case_host.exe ended with status $status:"
  cat "$build/wine_case_host.err"
fi
python3 tests/wine/golden_cases.py compare "$cases_dir" "$build/outcomes.jsonl"
[ "$status" -eq 0 ] || exit 1

# --- the notes: each case's explanation under wine, byte for byte the native build's
native_host=build/default/bin/cuopr-host
if [ ! -x "$native_host" ]; then
  echo "== default: the native host, to compare the explanations with"
  cmake --preset default > /dev/null
  cmake --build --preset default -j "${CUOPR_JOBS:-2}" --target cuopr-host cuopr
fi
echo "== wine: the explanation of each case through cuopr.dll"
native_status=0
"$native_host" explain-case --jsonl --format json < "$build/cases.jsonl" > "$build/explanations.native.jsonl" \
  2> "$build/explain_case.err" || native_status=$?
# Status 9: some golden cases are refused calls, explained as such.
if [ "$native_status" -ne 0 ] && [ "$native_status" -ne 9 ]; then
  echo "cuopr-host explain-case ended with status $native_status:"
  cat "$build/explain_case.err"
  exit 1
fi
status=0
timeout 600 wine "$build/bin/wine_case_host.exe" --explain < "$build/cases.jsonl" > "$build/explanations.wine.jsonl" \
  2> "$build/wine_case_host.err" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine_case_host.exe --explain ended with status $status:"
  cat "$build/wine_case_host.err"
  exit 1
fi
python3 tests/wine/golden_cases.py same-lines "$cases_dir" "$build/explanations.native.jsonl" \
  "$build/explanations.wine.jsonl"

# --- two copies of cuoprhost.dll in one process: every binding refused
echo "== wine: two copies of cuoprhost.dll"
(cd "$build/bin" && timeout 120 wine two_copies_test.exe cuoprhost.dll) || {
  echo "FAIL: two_copies_test.exe"; exit 1; }

# --- the release zip
bash scripts/package-win32.sh
python3 - "$build/cuopr-win32.zip" <<'PY'
import sys
import zipfile

wanted = {"cuopr.dll", "cuoprhost.dll", "libcuoprhost.dll.a", "cuoprhost.def",
          "include/cuopr/host_api.h", "include/cuopr/records.h", "README-win32.txt",
          "examples/c-host/Makefile", "examples/c-host/README.md", "examples/c-host/main.c"}
names = {n.removeprefix("cuopr-win32/") for n in zipfile.ZipFile(sys.argv[1]).namelist()}
names = {n for n in names if not n.startswith("examples/c-host/") or n in wanted}
if names != wanted:
    sys.exit(f"FAIL: {sys.argv[1]} holds {sorted(names)}, wanted {sorted(wanted)}")
print(f"{sys.argv[1]}: {', '.join(sorted(names))}")
PY
# --- the example C host, built from the unzipped zip alone, under wine: every golden case
echo "== wine: the example C host, built from cuopr-win32.zip alone"
unzipped=$PWD/$build/example-from-zip
rm -rf "$unzipped"
python3 -m zipfile -e "$build/cuopr-win32.zip" "$unzipped"
example=$unzipped/cuopr-win32/examples/c-host
# Every C sample of README-win32.txt and of the README, against the zip's headers.
python3 tests/c_samples/compile_samples.py i686-w64-mingw32-gcc-win32 "$unzipped/cuopr-win32/include" \
  "$unzipped/cuopr-win32/README-win32.txt" README.md
make -C "$example" windows CUOPR_WIN32="$unzipped/cuopr-win32" CFLAGS="-O2 -Werror" > "$build/example.log" ||
  { cat "$build/example.log"; echo "FAIL: the example C host does not build from the zip"; exit 1; }
cp "$example/cuopr_c_host.exe" "$unzipped/cuopr-win32/"  # beside the DLLs, as a host is installed
python3 tests/c_host/golden_loans.py lines "$cases_dir" > "$build/loans.txt"
status=0
timeout 600 wine "$unzipped/cuopr-win32/cuopr_c_host.exe" < "$build/loans.txt" > "$build/c_host_outcomes.jsonl" \
  2> "$build/c_host.err" || status=$?
# The golden cases that the module refuses make its status 9.
[ "$status" -eq 9 ] || { cat "$build/c_host.err"; echo "FAIL: cuopr_c_host.exe ended with status $status, not 9"; exit 1; }
python3 tests/c_host/golden_loans.py compare "$cases_dir" "$build/c_host_outcomes.jsonl" "the C host under wine"

echo "== windows: all passed in $((SECONDS - started)) s"
