#!/usr/bin/env python3
"""The golden cases for the example C host (examples/c-host), which reads loans as lines.

  golden_loans.py lines CASES_DIR > loans.txt
      every tests/cases/**/*.json in name order, its "case" as the lines of one loan, each
      loan ending with "call"
  golden_loans.py compare CASES_DIR OUTCOMES WHAT
      each line of OUTCOMES (in the same order) against the file's "expected", as
      cuopr-host run-case --check compares them; prints each difference and exits 1 when any

The lines name each field as the case does, so that the host places it with cuopr/records.h;
a date whose bytes form no date, and a record given as hex, are given as bytes.
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))
from cuopr import records  # noqa: E402
from cuopr.cases import date_text, difference_line, outcome_differences  # noqa: E402

DATES = {"F_Prestamo", "F_Ult_Int", "F_Ini", "F_Fin"}
LONGS = {"Per_I"}
TEXTS = {"EMPLEADO", "N_PRESTAMO", "Clase", "Base_Dias", "CPTO_K", "CPTO_I", "CPTO_A"}


def case_files(cases_dir):
    return sorted(p for p in pathlib.Path(cases_dir).rglob("*.json") if p.is_file())


def text(value) -> bytes:
    if value is None:
        return b""
    if isinstance(value, dict):
        return bytes.fromhex(value["hex"])
    return value.encode()


def escaped(data: bytes) -> bytes:
    out = data.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n").replace(b"\r", b"\\r")
    return out.replace(b"\0", b"\\x00")


def amount(value) -> bytes:
    return value.encode() if isinstance(value, str) else repr(float(value)).encode()


def line(*fields) -> bytes:
    return b"\t".join(f if isinstance(f, bytes) else str(f).encode() for f in fields) + b"\n"


def record_lines(name, value):
    if isinstance(value, str):
        yield line("record", name, value)
        return
    for field, v in (value or {}).items():
        if field in DATES:
            if isinstance(v, list):
                yield line("bytes", name, records.RECORDS[name].fields[field.upper()].offset, bytes(v).hex())
            elif v:
                yield line("field", name, field, v)
        elif field in LONGS:
            yield line("field", name, field, int(v))
        elif field in TEXTS:
            if v is not None:
                yield line("field", name, field, escaped(text(v)))
        else:
            yield line("field", name, field, amount(v))


def loan_lines(case):
    for name in ("MSP", "CMP", "CPR", "TNM"):
        if name in case:
            yield from record_lines(name, case[name])
    if "HSL" not in case or case["HSL"] is not None:
        yield line("salary", amount((case.get("HSL") or {}).get("Base", 0.0)))
    for concept, names in (case.get("variables") or {}).items():
        for name, value in (names or {}).items():
            yield line("variable", escaped(concept.encode()), escaped(name.encode()), escaped(text(value)))
    for name, value in (case.get("system_variables") or {}).items():
        if value is not None:
            yield line("system", escaped(name.encode()), escaped(text(value)))
    for concept, value in (case.get("balances") or {}).items():
        yield line("balance", escaped(concept.encode()), amount(value))
    if "LIB" in case and case["LIB"] is None:
        yield line("no-lib")
    for row in case.get("LIB") or []:
        date = row.get("FECHA")
        if isinstance(date, list):
            date = date_text(bytes(date)) if any(date) else None
        yield line("lib", escaped(text(row.get("EMPLEADO"))), escaped(text(row.get("N_PRESTAMO"))), date or "",
                   amount(row.get("Valor", 0.0)), amount(row.get("Abono", 0.0)), escaped(text(row.get("Marca"))))
    if case.get("stop_answer") == "end":
        yield line("stop", "end")
    if case.get("queue_entry"):
        yield line("queue-entry", case["queue_entry"])
    if case.get("RRU"):
        yield line("rru", case["RRU"])
    for name, size in (case.get("record_sizes") or {}).items():
        yield line("size", name, "none" if size is None else size)
    yield line("call")


def lines(cases_dir):
    out = sys.stdout.buffer
    for path in case_files(cases_dir):
        out.write(f"# {path.relative_to(cases_dir)}\n".encode())
        out.writelines(loan_lines(json.loads(path.read_text(encoding="utf-8"))["case"]))


def compare(cases_dir, outcomes_path, what):
    files = case_files(cases_dir)
    outcomes = pathlib.Path(outcomes_path).read_text(encoding="utf-8").splitlines()
    if len(outcomes) != len(files):
        print(f"{len(files)} cases but {len(outcomes)} outcomes of {what}")
        return 1
    differing = 0
    for path, outcome in zip(files, outcomes):
        golden = json.loads(path.read_text(encoding="utf-8"))
        differences = outcome_differences(golden["expected"], json.loads(outcome))
        if differences:
            differing += 1
            print(f"{path.relative_to(cases_dir)}: the outcome of {what} differs from the expected one "
                  f"({golden['description']})")
            for d in differences:
                print(f"  {difference_line(d)}")
    print(f"{len(files) - differing} of {len(files)} cases give their expected outcome through {what}")
    return 1 if differing else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "lines":
        lines(argv[2])
        return 0
    if len(argv) == 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
