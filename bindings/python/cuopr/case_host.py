"""A Python host that runs one case: it places the case's records, answers the routines from
the case in memory, runs the module's statement on an in-memory SQLite table LIB of the case's
rows, and gives the outcome in the JSON form of cuopr-host run-case."""
import ctypes
import ctypes.util
import math
import re
import sqlite3
from typing import List, Optional

from . import host_api, records
from .binding import CallRefused, Host, Module
from .cases import Case, amount_json, date_json, refused_json, shown, valid_date

_LIB_COLUMNS = ("EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca")

# Where this host puts a LIB row's key columns in the LIB buffer: after Marca, where the
# module does not read.
_LIB_EMPLEADO = records.Field(100, 21, records.NUL_TEXT)
_LIB_N_PRESTAMO = records.Field(121, 57, records.NUL_TEXT)
_LIB_FECHA = records.Field(178, 4, records.DATE)


def _sqlite_error_text(code: int) -> str:
    """sqlite3_errstr of the primary result code, as SQLite itself words it."""
    name = ctypes.util.find_library("sqlite3")
    if name is not None:
        library = ctypes.CDLL(name)
        library.sqlite3_errstr.restype = ctypes.c_char_p
        library.sqlite3_errstr.argtypes = [ctypes.c_int]
        return library.sqlite3_errstr(code).decode()
    return f"result code {code}"


def _stored_amount(value: float):
    return "nan" if math.isnan(value) else value  # SQLite keeps no NaN


def _read_amount(value) -> float:
    if isinstance(value, (int, float)):
        return float(value)
    if value in (b"nan", b"inf", b"-inf"):
        return float(value)
    return 0.0


def lift_string_literals(statement: bytes):
    """The statement with each string literal ('...', a quote inside doubled) as a parameter
    that is bound as the literal's bytes and read as TEXT, and those bytes: Python's sqlite3
    takes a statement as text only, and the literals are bytes of the host's code page. A
    statement whose last literal has no end is given as it stands."""
    sql, literals, i = bytearray(), [], 0
    while i < len(statement):
        quote = statement.find(b"'", i)
        if quote < 0:
            sql += statement[i:]
            break
        sql += statement[i:quote]
        literal, j = bytearray(), quote + 1
        while True:
            end = statement.find(b"'", j)
            if end < 0:
                return statement, []
            literal += statement[j:end]
            if statement[end + 1:end + 2] != b"'":
                break
            literal += b"'"
            j = end + 2
        sql += b"CAST(? AS TEXT)"
        literals.append(bytes(literal))
        i = end + 1
    return bytes(sql), literals


class CaseHost(Host):
    def __init__(self, case: Case):
        self.case = case
        self.buffers = {
            host_api.RECORD_MSP: bytearray(case.msp), host_api.RECORD_CMP: bytearray(case.cmp),
            host_api.RECORD_CPR: bytearray(case.cpr), host_api.RECORD_TNM: bytearray(case.tnm),
            host_api.RECORD_HSL: bytearray(records.HSL.size), host_api.RECORD_LIB: bytearray(records.LIB.size),
            host_api.RECORD_RRU: bytearray(case.rru), host_api.RECORD_TAB_N: bytearray(case.queue_entry),
        }
        # A buffer handed over shorter than the host's, or not at all, as the case asks.
        self.given = dict(self.buffers)
        for record_id, size in case.record_sizes.items():
            self.given[record_id] = None if size is None else memoryview(self.buffers[record_id])[:size]
        self.calls: List[list] = []
        self.sql: List[str] = []
        self.stop_prompts: List[str] = []
        self.clipboard: List[str] = []
        self.error = b""
        self.driver_error = b""
        self.rows: Optional[sqlite3.Cursor] = None
        self.columns = {}
        self.db = sqlite3.connect(":memory:")
        self.db.text_factory = bytes  # texts are bytes of the host's code page, UTF-8 or not
        if case.lib is not None:
            # Amounts in columns without a type, which keep every REAL bit (-0.0 too); texts
            # bound as their bytes and stored as TEXT as they are.
            self.db.execute("CREATE TABLE LIB (EMPLEADO TEXT, N_PRESTAMO TEXT, FECHA TEXT, Valor, Abono, Marca TEXT)")
            self.db.executemany(
                "INSERT INTO LIB VALUES (CAST(? AS TEXT), CAST(? AS TEXT), ?, ?, ?, CAST(? AS TEXT))",
                [(r.EMPLEADO, r.N_PRESTAMO, r.FECHA, _stored_amount(r.Valor), _stored_amount(r.Abono), r.Marca)
                 for r in case.lib])
        self.db.commit()
        self.db.execute("PRAGMA query_only = ON")  # the statement reads, and can change nothing

    def close(self):
        self.db.close()

    def employee(self) -> bytes:
        return records.get_nul_text(self.buffers[host_api.RECORD_MSP], records.MSP.EMPLEADO)

    def record(self, record_id):
        return self.given.get(record_id)

    def varcptgen(self, concept, arg2, arg3, name):
        self.calls.append(["VARCPTGEN", shown(concept), shown(arg2), shown(arg3), shown(name)])
        value = b""
        for code, variable, text in self.case.variables:  # the last listing counts
            if code == concept.rstrip(b" ") and variable == name:
                value = text
        return value

    def leervsv(self, name, description, value_type, default, text5, text6):
        self.calls.append(["LEERVSV"] + [shown(t) for t in (name, description, value_type, default, text5, text6)])
        value = default
        for variable, text in self.case.system_variables:
            if variable == name:
                value = text
        return value

    def o_sldmsp(self, loan, concept):
        self.calls.append(["O_SLDMSP", shown(loan), shown(concept)])
        value = 0.0
        for code, amount in self.case.balances:
            if code == concept.rstrip(b" "):
                value = amount
        return value

    def fnsqlfmt(self, value):
        self.calls.append(["FNSQLFMT", shown(value)])
        return b"'" + value.replace(b"'", b"''") + b"'"

    def o_cnshsl(self):
        self.calls.append(["O_CNSHSL"])
        if self.case.salary_base is None:
            return 1
        hsl = self.buffers[host_api.RECORD_HSL]
        hsl[:] = bytes(len(hsl))
        records.put_nul_text(hsl, records.Field(0, 21, records.NUL_TEXT), self.employee())
        records.put_real(hsl, records.HSL.BASE, self.case.salary_base)
        return 0

    def lib_sql(self, statement):
        self.sql.append(shown(statement))
        self.error = self.driver_error = b""
        self.rows = None
        sql, literals = lift_string_literals(statement)
        try:
            self.rows = self.db.execute(sql.decode("utf-8"), literals)
        except UnicodeDecodeError:
            self.error = b"the statement is no UTF-8 text outside its string literals"
            self.driver_error = b"SQLite error 1: SQL logic error"
            return
        except sqlite3.Error as e:
            code = getattr(e, "sqlite_errorcode", 1) & 0xFF
            self.error = str(e).encode()
            self.driver_error = f"SQLite error {code}: {_sqlite_error_text(code)}".encode()
            return
        names = [d[0].lower() for d in self.rows.description or ()]
        self.columns = {c: names.index(c.lower()) if c.lower() in names else None for c in _LIB_COLUMNS}

    def lib_next(self):
        row = self.rows.fetchone() if self.rows is not None else None
        if row is None:
            self.rows = None
            return 1

        def column(name, default):
            i = self.columns[name]
            return default if i is None or row[i] is None else row[i]

        def text(name) -> bytes:
            value = column(name, b"")
            return value if isinstance(value, bytes) else str(value).encode()

        lib = self.buffers[host_api.RECORD_LIB]
        lib[:] = bytes(len(lib))
        records.put_real(lib, records.LIB.VALOR, _read_amount(column("Valor", 0.0)))
        records.put_real(lib, records.LIB.ABONO, _read_amount(column("Abono", 0.0)))
        records.put_nul_text(lib, records.LIB.MARCA, text("Marca"))
        records.put_nul_text(lib, _LIB_EMPLEADO, text("EMPLEADO"))
        records.put_nul_text(lib, _LIB_N_PRESTAMO, text("N_PRESTAMO"))
        fecha = text("FECHA")
        if re.fullmatch(rb"[0-9]{4}-[0-9]{2}-[0-9]{2}", fecha):
            day, month, year = int(fecha[8:]), int(fecha[5:7]), int(fecha[:4])
            if valid_date(day, month, year):
                records.put_date(lib, _LIB_FECHA, (day, month, year))
        return 0

    def last_error(self):
        return self.error

    def lib_file_error(self):
        return self.driver_error

    def stop_prompt(self, message):
        self.stop_prompts.append(shown(message))
        return host_api.STOP_END if self.case.stop_answer_end else host_api.STOP_GO_ON

    def clipboard_set(self, text):
        self.clipboard.append(shown(text))


def run_case(module: Module, case: Case) -> dict:
    """Runs the case through the module and gives its outcome as run-case writes it."""
    host = CaseHost(case)
    try:
        with module.bind(host):
            try:
                result = module.call()
                refusal = (host_api.REFUSAL_NONE, "")
            except CallRefused as e:
                result, refusal = None, (e.code, e.message)
    finally:
        host.close()
    # The whole entry buffer of each entry, also where the case hands the module less of it:
    # the bytes past what the module was given stay as the host holds them.
    queue = host.buffers[host_api.RECORD_TAB_N]
    entries = [entry + bytes(queue[len(entry):]) for entry in (result.entries if result else [])]
    msp = host.buffers[host_api.RECORD_MSP]
    return {
        "rows": [{"concept": shown(code), "amount": amount_json(amount)}
                 for code, amount in map(records.queue_row, entries)],
        "queue_entries": [entry.hex() for entry in entries],
        "trace": [shown(records.get_fixed_text(r, records.RRU.TEXTO)) for r in (result.trace if result else [])],
        "MSP": {"F_Ult_Int": date_json(records.get_date_bytes(msp, records.MSP.F_ULT_INT)),
                "Per_I": records.get_long(msp, records.MSP.PER_I)},
        "calls": host.calls,
        "sql": host.sql,
        "stop_prompts": host.stop_prompts,
        "clipboard": host.clipboard,
        "ended": bool(result and result.ended),
        "refused": refused_json(*refusal),
    }
