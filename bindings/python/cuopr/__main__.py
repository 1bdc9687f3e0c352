"""python3 -m cuopr run-case [--check] [--module PATH] [--host-library PATH] FILE...

Runs case files through the module as cuopr-host run-case does, with this binding as the host:
a FILE holds a case, a golden file ({"description", "case", "expected"}) or a JSON array of
either. One FILE prints its outcome as JSON; --check runs the cases of one or more golden files
and prints each place where an outcome differs from the expected one, and a count.

The module is --module, or $CUOPR_MODULE; the host-side library the one beside it unless
--host-library is given. Exit statuses, as cuopr-host's: 0 done; 1 a case could not be read
(or, with --check, has no expected outcome); 2 a wrong command line or a file that cannot be
opened; 3 the module could not be loaded; 9 the module refused a call (not with --check, where
a refusal is compared like any outcome); 11 outcomes differ from the expected ones.
"""
import argparse
import json
import os
import sys

from .binding import CuoprError, Module
from .case_host import run_case
from .cases import CaseError, difference_line, load_json, outcome_differences, parse_case, read_case_document

EXIT_OK, EXIT_BAD_INPUT, EXIT_USAGE, EXIT_MODULE, EXIT_REFUSED, EXIT_DIFFERENCES = 0, 1, 2, 3, 9, 11


class _Failure(Exception):
    def __init__(self, message: str, status: int):
        super().__init__(message)
        self.status = status


def _read(path: str):
    """The documents and cases of a file, each case read before any runs."""
    try:
        text = sys.stdin.read() if path == "-" else open(path, encoding="utf-8").read()
    except (OSError, UnicodeDecodeError) as e:
        raise _Failure(f"cannot open {path}: {e}", EXIT_USAGE) from e
    try:
        value = load_json(text)
    except ValueError as e:
        raise _Failure(f"{path}: not JSON: {e}", EXIT_BAD_INPUT) from e
    many = isinstance(value, list)
    read = []
    for i, item in enumerate(value if many else [value]):
        where = f"{path}: case {i + 1}" if many else path
        try:
            document = read_case_document(item)
            read.append((where, document, parse_case(document.case)))
        except CaseError as e:
            raise _Failure(f"{where}: {e}", EXIT_BAD_INPUT) from e
    return many, read


def _run(module, path: str) -> int:
    many, read = _read(path)
    outcomes = [run_case(module, case) for _, _, case in read]
    for (where, _, _), outcome in zip(read, outcomes):
        if outcome["refused"] is not None:
            print(f"cuopr run-case: {where}: the module refused the call (refusal {outcome['refused']['code']}): "
                  f"{outcome['refused']['message']}", file=sys.stderr)
    print(json.dumps(outcomes if many else outcomes[0], indent=2, ensure_ascii=False))
    return EXIT_REFUSED if any(o["refused"] is not None for o in outcomes) else EXIT_OK


def _check(module, paths) -> int:
    read = [entry for path in paths for entry in _read(path)[1]]
    for where, document, _ in read:
        if document.expected is None:
            raise _Failure(f"{where}: no expected outcome to check against (a golden file holds description, case, "
                           "expected)", EXIT_BAD_INPUT)
    differing = 0
    for where, document, case in read:
        # Through text, as it is printed, so that what is compared is what a reader sees.
        calculated = json.loads(json.dumps(run_case(module, case), ensure_ascii=False))
        differences = outcome_differences(document.expected, calculated)
        if not differences:
            continue
        differing += 1
        described = f" ({document.description})" if document.description else ""
        print(f"{where}: the outcome differs from the expected one{described}")
        for d in differences:
            print(f"  {difference_line(d)}")
    print(f"{len(read) - differing} of {len(read)} cases give their expected outcome")
    return EXIT_DIFFERENCES if differing else EXIT_OK


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m cuopr", description=__doc__.split("\n\n")[1])
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run-case", help="run case files and print their outcomes as JSON")
    run.add_argument("files", nargs="+", metavar="FILE", help="a case, a golden file or an array of them; - for standard input")
    run.add_argument("--check", action="store_true",
                     help="compare each outcome with its golden file's expected one (exit status 11 when any differ)")
    run.add_argument("--module", default=os.environ.get("CUOPR_MODULE"), help="the module (default: $CUOPR_MODULE)")
    run.add_argument("--host-library", help="the host-side library (default: the one beside the module)")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return EXIT_OK if e.code == 0 else EXIT_USAGE
    if options.module is None:
        print("cuopr run-case: give the module with --module or $CUOPR_MODULE", file=sys.stderr)
        return EXIT_USAGE
    if len(options.files) > 1 and not options.check:
        print("cuopr run-case: give one case FILE, or several with --check", file=sys.stderr)
        return EXIT_USAGE
    try:
        module = Module(options.module, options.host_library)
    except CuoprError as e:
        print(f"cuopr run-case: {e}", file=sys.stderr)
        return EXIT_MODULE
    try:
        return _check(module, options.files) if options.check else _run(module, options.files[0])
    except _Failure as e:
        print(f"cuopr run-case: {e}", file=sys.stderr)
        return e.status


if __name__ == "__main__":
    sys.exit(main())
