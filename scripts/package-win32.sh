#!/usr/bin/env bash
# Packs the 32-bit Windows release, build/mingw32/cuopr-win32.zip: the module, the host-side
# library with its import library and export list, the headers of the host table and of the
# records, a README on binding, and the example host in C. Builds the mingw32 preset first when its DLLs are not there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/mingw32
if [ ! -f "$build/bin/cuopr.dll" ] || [ ! -f "$build/bin/cuoprhost.dll" ]; then
  cmake --preset mingw32 > /dev/null
  cmake --build --preset mingw32 -j "${CUOPR_JOBS:-2}"
fi

# python3's zipfile, with fixed times, so that one build always packs to the same bytes.
python3 - "$build/cuopr-win32.zip" <<'PY'
import pathlib
import sys
import zipfile

files = [
    ("build/mingw32/bin/cuopr.dll", "cuopr.dll"),
    ("build/mingw32/bin/cuoprhost.dll", "cuoprhost.dll"),
    ("build/mingw32/libcuoprhost.dll.a", "libcuoprhost.dll.a"),
    ("hostlib/cuoprhost.def", "cuoprhost.def"),
    ("include/cuopr/host_api.h", "include/cuopr/host_api.h"),
    ("include/cuopr/records.h", "include/cuopr/records.h"),
    ("packaging/README-win32.txt", "README-win32.txt"),
]
# The example host, which builds from this zip alone (its README says how).
example = pathlib.Path("examples/c-host")
files += [(str(p), f"examples/c-host/{p.name}") for p in sorted(example.iterdir())
          if p.suffix in (".c", ".h") or p.name in ("Makefile", "CMakeLists.txt", "README.md")]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for source, name in files:
        entry = zipfile.ZipInfo("cuopr-win32/" + name, date_time=(1980, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(source, "rb") as f:
            archive.writestr(entry, f.read())
PY
echo "packed $build/cuopr-win32.zip"
