"""Case files through the binding's runner: every bad case is refused naming its key, as
cuopr-host refuses it; --check names each difference and exits 11."""
import contextlib
import io
import json
import os
import pathlib
import tempfile
import unittest

from cuopr.__main__ import main
from cuopr.cases import CaseError, parse_case

TESTS = pathlib.Path(__file__).resolve().parents[3] / "tests"


def run_main(*args):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = main(["run-case", "--module", os.environ["CUOPR_MODULE"], *args])
    return status, out.getvalue(), err.getvalue()


class CaseFilesTest(unittest.TestCase):
    def test_every_bad_case_is_refused_naming_its_key(self):
        for path in sorted((TESTS / "bad_cases").glob("*.json")):
            with self.subTest(case=path.name):
                bad = json.loads(path.read_text())
                with self.assertRaises(CaseError) as refused:
                    parse_case(bad["case"])
                self.assertIn(bad["error"], str(refused.exception))

    def test_check_names_each_difference(self):
        golden = json.loads((TESTS / "cases" / "capital" / "worked_example.json").read_text())
        golden["expected"]["rows"][0]["amount"] = 1950
        golden["expected"]["trace"].pop()
        golden["expected"]["ended"] = 0
        with tempfile.NamedTemporaryFile("w", suffix=".json") as changed:
            json.dump(golden, changed)
            changed.flush()
            status, out, _ = run_main("--check", changed.name, str(TESTS / "cases" / "refusals" / "msp_170_bytes.json"))
        self.assertEqual(status, 11)
        self.assertEqual(out.splitlines(), [
            f"{changed.name}: the outcome differs from the expected one ({golden['description']})",
            "  rows[0].amount: expected 1950, calculated 1951.0",
            '  trace[7]: expected nothing, calculated " 2. CMP:Cpto_K K01 CuotaK$ 1951 SldTtl$ 5000"',
            "  ended: expected 0, calculated false",
            "1 of 2 cases give their expected outcome"])

    def test_a_refused_call_is_said_and_its_status_is_9(self):
        status, out, err = run_main(str(TESTS / "cases" / "refusals" / "msp_missing.json"))
        self.assertEqual(status, 9)
        self.assertEqual(json.loads(out)["refused"]["code"], 101)
        self.assertIn("the module refused the call (refusal 101)", err)

    def test_a_number_beyond_a_double_is_no_json(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json") as case:
            case.write('{"MSP": {"Cuota": 1e999}}')
            case.flush()
            status, _, err = run_main(case.name)
        self.assertEqual(status, 1)
        self.assertIn("not JSON", err)


if __name__ == "__main__":
    unittest.main()
