"""The binding as a Python host meets it: exceptions in the host's entries, the lifetime of the
table, refusals, a call from inside an entry. $CUOPR_MODULE is the module to load."""
import ctypes
import gc
import json
import os
import pathlib
import subprocess
import sys
import textwrap
import unittest
import weakref

from cuopr import CallRefused, Module, host_api, records
from cuopr.case_host import CaseHost, run_case
from cuopr.cases import parse_case

CASES = pathlib.Path(__file__).resolve().parents[3] / "tests" / "cases"


def golden(name):
    return json.loads((CASES / name).read_text())


WORKED_EXAMPLE = golden("capital/worked_example.json")


class Failure(Exception):
    pass


class FailingHost(CaseHost):
    """The host of a case (the worked example unless given), whose entry `failing` raises at its `at`-th call; each entry
    that the host is asked after that is listed in asked_after_failure."""

    def __init__(self, failing, at=1, exception=None, case=WORKED_EXAMPLE):
        super().__init__(parse_case(case["case"]))
        self.exception = exception or Failure(failing)
        self.asked = {}
        self.failed = False
        self.asked_after_failure = []
        for name, _ in host_api.ENTRIES:
            if hasattr(self, name):
                setattr(self, name, self.watched(name, getattr(self, name), name == failing, at))

    def watched(self, name, answer, failing, at):
        def entry(*args):
            if self.failed:
                self.asked_after_failure.append(name)
            self.asked[name] = self.asked.get(name, 0) + 1
            if failing and self.asked[name] == at:
                self.failed = True
                raise self.exception
            return answer(*args)

        return entry


class BindingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.module = Module(os.environ["CUOPR_MODULE"])

    def run_failing(self, host):
        binding = self.module.bind(host)
        try:
            with self.assertRaises(BaseException) as raised:
                self.module.call()
        finally:
            binding.unbind()
            host.close()
        return raised.exception

    def test_a_worked_example_gives_its_rows(self):
        outcome = run_case(self.module, parse_case(WORKED_EXAMPLE["case"]))
        self.assertEqual(outcome, WORKED_EXAMPLE["expected"])

    def test_the_first_exception_of_an_entry_is_raised_when_the_call_returns(self):
        # Every entry that the module can reach raises in turn: the call raises that very
        # exception, names the entry, and asks the host nothing more.
        failing_statement = golden("movements/failing_statement_go_on.json")
        for failing, case in [("record", WORKED_EXAMPLE), ("varcptgen", WORKED_EXAMPLE), ("o_sldmsp", WORKED_EXAMPLE),
                              ("fnsqlfmt", WORKED_EXAMPLE), ("o_cnshsl", WORKED_EXAMPLE), ("lib_sql", WORKED_EXAMPLE),
                              ("lib_next", WORKED_EXAMPLE), ("last_error", WORKED_EXAMPLE),
                              ("leervsv", golden("method/blank_method_system_default.json")),
                              ("lib_file_error", failing_statement), ("stop_prompt", failing_statement),
                              ("clipboard_set", failing_statement)]:
            with self.subTest(entry=failing):
                host = FailingHost(failing, case=case)
                raised = self.run_failing(host)
                self.assertIs(raised, host.exception)
                self.assertIn(f"raised in the host's {failing}", "".join(getattr(raised, "__notes__", [])))
                self.assertEqual(host.asked_after_failure, [])

    def test_a_loan_is_never_half_posted(self):
        # The last record look-up comes just before the rows are appended: the call raises and
        # hands over none of them.
        counting = FailingHost("none")
        with self.module.bind(counting):
            self.assertEqual(len(self.module.call().entries), 2)
        counting.close()
        host = FailingHost("record", at=counting.asked["record"])
        self.assertIs(self.run_failing(host), host.exception)
        self.assertEqual(host.asked_after_failure, [])

    def test_an_interrupt_in_an_entry_is_raised_too(self):
        host = FailingHost("varcptgen", at=2, exception=KeyboardInterrupt())
        self.assertIsInstance(self.run_failing(host), KeyboardInterrupt)
        self.assertEqual(host.asked_after_failure, [])

    def test_an_answer_of_the_wrong_type_fails_the_call(self):
        # A str where bytes are due, a bool where a byte is due: never read as an empty text or 0.
        cases = [("varcptgen", "X", TypeError), ("o_cnshsl", False, TypeError), ("o_sldmsp", "5000", TypeError),
                 ("stop_prompt", 7, ValueError)]
        for entry, answer, kind in cases:
            with self.subTest(entry=entry):
                case = parse_case(golden("movements/failing_statement_go_on.json")["case"])
                host = CaseHost(case)
                setattr(host, entry, lambda *args, answer=answer: answer)
                self.assertIsInstance(self.run_failing(host), kind)

    def test_the_table_and_its_entries_live_while_bound(self):
        host = CaseHost(parse_case(WORKED_EXAMPLE["case"]))
        binding = weakref.ref(self.module.bind(host))
        gc.collect()
        self.assertIsNotNone(binding())
        entries = self.module.call().entries
        self.assertEqual([records.queue_row(e) for e in entries], [(b"K01", 1951.0), (b"I01", 49.0)])
        binding().unbind()
        gc.collect()
        self.assertIsNone(binding())
        with self.assertRaises(CallRefused) as refused:
            self.module.call()
        self.assertEqual(refused.exception.code, 1)
        host.close()

    def test_a_refused_call_is_raised_with_its_code_and_message(self):
        case = parse_case(golden("refusals/msp_170_bytes.json")["case"])
        host = CaseHost(case)
        with self.module.bind(host):
            with self.assertRaises(CallRefused) as refused:
                self.module.call()
        host.close()
        self.assertEqual(refused.exception.code, 201)
        self.assertIn("CUOPR_MSP_MIN_SIZE", refused.exception.message)
        self.assertEqual(host.calls, [])

    def test_a_call_from_inside_an_entry_is_refused_and_fails_the_outer_call(self):
        module = self.module
        host = CaseHost(parse_case(WORKED_EXAMPLE["case"]))
        answer = host.varcptgen

        def varcptgen(*args):
            module.call()  # refused: a call is running
            return answer(*args)

        host.varcptgen = varcptgen
        raised = self.run_failing(host)
        self.assertIsInstance(raised, CallRefused)
        self.assertEqual(raised.code, 5)

    def test_a_second_copy_of_the_host_library_is_refused(self):
        # A host library other than the one the module imported when it was loaded: no table is
        # bound through it. In a process of its own, since a library once loaded stays loaded.
        child = textwrap.dedent("""
            import os, shutil, sys, tempfile
            from cuopr import HOST_LIBRARY_NAME, BindRefused, Host, Module
            module = os.environ["CUOPR_MODULE"]
            folder = tempfile.mkdtemp()
            try:
                copy = shutil.copy(os.path.join(os.path.dirname(module), HOST_LIBRARY_NAME), folder)
                Module(module)
                Module(module, host_library=copy).bind(Host())
            except BindRefused as refused:
                sys.exit(0 if refused.code == 5 else 1)
            finally:
                shutil.rmtree(folder)
            sys.exit(1)
            """)
        finished = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True)
        self.assertEqual(finished.returncode, 0, finished.stderr)

    def test_the_next_call_runs_after_a_failed_one(self):
        self.run_failing(FailingHost("o_sldmsp"))
        self.assertEqual(run_case(self.module, parse_case(WORKED_EXAMPLE["case"])), WORKED_EXAMPLE["expected"])


if __name__ == "__main__":
    unittest.main()


class MirrorTest(unittest.TestCase):
    """The ctypes structures lie field by field where cuopr/host_api.h freezes them (the C side:
    tests/host_api_layout_test.c, for i686 and x86_64)."""

    def test_the_table_and_the_note_have_the_frozen_offsets(self):
        word = ctypes.sizeof(ctypes.c_void_p)
        text = 2 * word
        self.assertEqual(ctypes.sizeof(host_api.Text), text)
        fields = ["version", "size", "real_size", "long_size"]
        for i, name in enumerate(fields):
            self.assertEqual(getattr(host_api.HostApi, name).offset, 4 * i, name)
        self.assertEqual(host_api.HostApi.context.offset, 16)
        for i, (name, _) in enumerate(host_api.ENTRIES):
            self.assertEqual(getattr(host_api.HostApi, name).offset, 16 + (i + 1) * word, name)
        self.assertEqual(ctypes.sizeof(host_api.HostApi), 16 + 17 * word)
        note = {"size": 0, "kind": 4, "step": 8, "name": 8 + text, "concept_code": 8 + 2 * text,
                "item": 8 + 3 * text, "whole": 12 + 3 * text, "real": 16 + 3 * text, "text": 24 + 3 * text}
        for name, offset in note.items():
            self.assertEqual(getattr(host_api.Note, name).offset, offset, name)
        self.assertEqual(ctypes.sizeof(host_api.Note), 24 + 4 * text)

    def test_the_host_library_names_refusals_and_gives_its_version(self):
        lib = Module(os.environ["CUOPR_MODULE"]).host_library
        self.assertEqual(lib.cuopr_host_refusal_name(5), b"CUOPR_REFUSED_BUSY")
        self.assertEqual(lib.cuopr_host_refusal_name(207), b"CUOPR_REFUSED_SHORT_RECORD+CUOPR_RECORD_RRU")
        self.assertIsNone(lib.cuopr_host_refusal_name(7))
        version = lib.cuopr_host_version().decode()
        major, minor, patch = (int(p) for p in version.split("."))
        self.assertEqual(lib.cuopr_host_version_number(), 10000 * major + 100 * minor + patch)
