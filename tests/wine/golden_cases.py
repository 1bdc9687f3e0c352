#!/usr/bin/env python3
"""The golden cases for the Windows test host, which reads one case per line.

  golden_cases.py lines CASES_DIR > cases.jsonl
      every tests/cases/**/*.json in name order, its "case" as one line
  golden_cases.py compare CASES_DIR OUTCOMES
      each line of OUTCOMES (in the same order) against the file's "expected"; prints a diff
      of each mismatch and exits 1 when there is any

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


def main(argv):
    if len(argv) == 3 and argv[1] == "lines":
        lines(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
