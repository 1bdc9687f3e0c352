#!/usr/bin/env python3
"""The golden cases for the Windows test host, which reads one case per line.

  golden_cases.py lines CASES_DIR > cases.jsonl
      every tests/cases/**/*.json in name order, its "case" as one line
  golden_cases.py compare CASES_DIR OUTCOMES
      each line of OUTCOMES (in the same order) against the file's "expected"; prints a diff
      of each mismatch and exits 1 when there is any
  golden_cases.py same-lines CASES_DIR NATIVE WINE
      the explanations of the cases, line by line: WINE must equal NATIVE byte for byte;
      prints the first notes that differ for each mismatch and exits 1 when there is any

Outcomes are compared as parsed JSON, exactly: a value of another JSON type (true against 1)
differs even where Python would call them equal; integer and real numbers of one value are
equal, as a JSON reader sees them (amount bytes are compared through "queue_entries").
"""
import difflib
import json
import pathlib
import sys


def case_files(cases_dir):
    return sorted(p for p in pathlib.Path(cases_dir).rglob("*.json") if p.is_file())


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def lines(cases_dir):
    for path in case_files(cases_dir):
        case = json.loads(path.read_text(encoding="utf-8"))["case"]
        print(json.dumps(case, ensure_ascii=False, separators=(",", ":")))


def compare(cases_dir, outcomes_path):
    files = case_files(cases_dir)
    outcomes = pathlib.Path(outcomes_path).read_text(encoding="utf-8").splitlines()
    root = pathlib.Path(cases_dir)
    if len(outcomes) != len(files):
        print(f"{len(files)} cases but {len(outcomes)} outcomes")
        return 1
    mismatches = 0
    for path, line in zip(files, outcomes):
        name = path.relative_to(root)
        file = json.loads(path.read_text(encoding="utf-8"))
        expected = file["expected"]
        try:
            calculated = json.loads(line)
        except json.JSONDecodeError as e:
            calculated = {"unreadable outcome": line, "error": str(e)}
        if same(calculated, expected):
            continue
        mismatches += 1
        print(f"MISMATCH {name}: {file.get('description', '')}")
        diff = difflib.unified_diff(
            json.dumps(expected, indent=1, ensure_ascii=False).splitlines(),
            json.dumps(calculated, indent=1, ensure_ascii=False).splitlines(),
            "expected", "calculated under wine", lineterm="")
        print("\n".join(diff))
    print(f"{len(files) - mismatches} of {len(files)} cases give their expected outcome under wine")
    return 1 if mismatches else 0


def same_lines(cases_dir, native_path, wine_path):
    files = case_files(cases_dir)
    root = pathlib.Path(cases_dir)
    native = pathlib.Path(native_path).read_bytes().split(b"\n")
    wine = pathlib.Path(wine_path).read_bytes().split(b"\n")
    if len(native) != len(wine) or len(native) != len(files) + 1:
        print(f"{len(files)} cases, {len(native) - 1} native and {len(wine) - 1} explanations under wine")
        return 1
    mismatches = 0
    for path, a, b in zip(files, native, wine):
        if a == b:
            continue
        mismatches += 1
        print(f"MISMATCH {path.relative_to(root)}")
        x, y = json.loads(a), json.loads(b)
        shown = 0
        for key in x:
            if x[key] != y.get(key) and key != "notes":
                print(f"  {key}: native {json.dumps(x[key])[:300]}\n  {' ' * len(key)}  wine   {json.dumps(y.get(key))[:300]}")
        for m, n in zip(x.get("notes", []), y.get("notes", [])):
            if m != n and shown < 3:
                print(f"  note native {json.dumps(m)}\n       wine   {json.dumps(n)}")
                shown += 1
    print(f"{len(files) - mismatches} of {len(files)} explanations the same under wine")
    return 1 if mismatches else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "lines":
        lines(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "same-lines":
        return same_lines(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
