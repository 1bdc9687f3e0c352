#!/usr/bin/env python3
"""Compiles every C sample of the given documents, as a host's developer would paste it.

A sample is a block of lines indented by four or more spaces that holds C statements (a line
ending in ";", with a name of the headers or of the loading functions in the block). Each goes
into a function of its own that declares what the samples use without declaring (the record
buffers, the table, the loaded module, the bound function) and includes cuopr/host_api.h,
with windows.h when the sample loads the module the Windows way and dlfcn.h when not. Every
sample must compile with warnings as errors, but for the cast of GetProcAddress's FARPROC to
the function's own type, which -Wextra flags and every Windows host makes (examples/c-host
copies the pointer instead). Elsewhere than on Windows, the Windows samples compile against a
stand-in of windows.h (windows_stand_in/), which checks the names and types of the CUOPR
headers; on Windows the samples that load the module the ELF way (dlopen) are left out, and
said so.

    compile_samples.py CC INCLUDE_DIR DOCUMENT...
"""
import pathlib
import re
import subprocess
import sys
import tempfile

C_NAMES = re.compile(r"\b(cuopr_\w+|CUOPR_\w+|GetProcAddress|LoadLibrary\w*|GetModuleHandle\w*|dlsym|dlopen)\b")
NOT_C = re.compile(r"^\s*(\$ |cmake |make |bash |cc |cuopr-host |build/|PYTHONPATH=|python3 |SELECT |lib /def)", re.I)
STAND_IN = pathlib.Path(__file__).resolve().parent / "windows_stand_in"
STATEMENT_END = re.compile(r";\s*(/\*.*\*/|//.*)?$")


def samples(text):
    block = []
    for line in text.splitlines() + [""]:
        if line.startswith("    ") and line.strip():
            block.append(line)
            continue
        if block and any(STATEMENT_END.search(l) for l in block) and any(C_NAMES.search(l) for l in block) \
                and not any(NOT_C.match(l) for l in block):
            yield "\n".join(block)
        block = []


WINDOWS_ONLY = re.compile(r"\b(GetProcAddress|LoadLibrary\w*|GetModuleHandle\w*|HMODULE)\b")
ELF_ONLY = re.compile(r"\b(dlopen|dlsym|dlvsym|dlclose)\b")


def wrapped(sample, windows, number):
    head = "#include <windows.h>\n" if windows else "#define _GNU_SOURCE\n#include <dlfcn.h>\n"
    loaded = "HMODULE module, HMODULE hostlib" if windows else "void* module, void* hostlib"
    return f"""{head}#include <stdint.h>
#include "cuopr/host_api.h"

void sample_{number}(uint8_t* msp, uint8_t* cmp, uint8_t* cpr, uint8_t* entry, {loaded}, cuopr_bind_fn bind);
void sample_{number}(uint8_t* msp, uint8_t* cmp, uint8_t* cpr, uint8_t* entry, {loaded}, cuopr_bind_fn bind) {{
  static cuopr_host_api table;
  (void)msp; (void)cmp; (void)cpr; (void)entry; (void)module; (void)hostlib; (void)bind; (void)table;
  {{
{sample}
  }}
}}
"""


def main():
    cc, include, documents = sys.argv[1], sys.argv[2], sys.argv[3:]
    target = subprocess.run([cc, "-dumpmachine"], capture_output=True, text=True, check=True).stdout
    windows = "mingw" in target or "windows" in target
    failed = compiled = 0
    with tempfile.TemporaryDirectory() as tmp:
        for document in documents:
            found = list(samples(pathlib.Path(document).read_text()))
            if not found:
                print(f"FAIL: {document} holds no C sample")
                failed += 1
            for sample in found:
                if windows and ELF_ONLY.search(sample):
                    print(f"left to an ELF system's compiler, a sample of {document}:\n{sample}")
                    continue
                as_windows = windows or bool(WINDOWS_ONLY.search(sample))
                stand_in = [] if windows or not as_windows else ["-I", str(STAND_IN)]
                compiled += 1
                source = pathlib.Path(tmp) / f"sample_{compiled}.c"
                source.write_text(wrapped(sample, as_windows, compiled))
                result = subprocess.run([cc, "-std=c11", "-Wall", "-Wextra", "-Werror", "-Wno-unused-variable",
                                         "-Wno-unused-but-set-variable", "-Wno-cast-function-type", "-I", include] + stand_in +
                                        ["-c", str(source), "-o", str(source.with_suffix(".o"))],
                                        capture_output=True, text=True)
                if result.returncode != 0:
                    failed += 1
                    print(f"FAIL: a sample of {document} does not compile:\n{sample}\n{result.stderr}")
    print(f"{compiled} C samples compiled, {failed} failures ({cc}, {target.strip()})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
