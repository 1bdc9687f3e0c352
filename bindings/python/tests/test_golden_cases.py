"""Every golden case of tests/cases through the binding gives its expected outcome, the same
that cuopr-host run-case gives."""
import json
import os
import pathlib
import unittest

from cuopr import Module
from cuopr.case_host import run_case
from cuopr.cases import difference_line, outcome_differences, parse_case

CASES = pathlib.Path(__file__).resolve().parents[3] / "tests" / "cases"


class GoldenCasesTest(unittest.TestCase):
    def test_every_golden_case(self):
        module = Module(os.environ["CUOPR_MODULE"])
        files = sorted(CASES.rglob("*.json"))
        self.assertTrue(files)
        for path in files:
            with self.subTest(case=str(path.relative_to(CASES))):
                golden = json.loads(path.read_text())
                calculated = json.loads(json.dumps(run_case(module, parse_case(golden["case"]))))
                differences = outcome_differences(golden["expected"], calculated)
                self.assertEqual([], [difference_line(d) for d in differences], golden["description"])


if __name__ == "__main__":
    unittest.main()
