"""Case files: one call of CUOPR@F with the records that the host places, what its routines
answer, the rows of LIB and the answer at a stop prompt; and golden files, which wrap a case
with its description and expected outcome ({"description", "case", "expected"}).

A case that cannot be read raises CaseError naming the key at fault, as cuopr-host run-case
does; nothing of it is run.
"""
import datetime
import json
import math
import re
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from . import host_api, records
from .shown import SHOWN_BYTES, quoted_text, shown_message


class CaseError(ValueError):
    def __init__(self, key: str, problem: str):
        super().__init__(f"{shown_message(key, 4 * SHOWN_BYTES)}: {problem}" if key else problem)
        self.key = key


@dataclass
class LibRow:
    EMPLEADO: bytes = b""
    N_PRESTAMO: bytes = b""
    FECHA: Optional[str] = None  # "YYYY-MM-DD", or none
    Valor: float = 0.0
    Abono: float = 0.0
    Marca: bytes = b""


@dataclass
class Case:
    msp: bytearray = field(default_factory=lambda: bytearray(records.MSP.size))
    cmp: bytearray = field(default_factory=lambda: bytearray(records.CMP.size))
    cpr: bytearray = field(default_factory=lambda: bytearray(records.CPR.size))
    tnm: bytearray = field(default_factory=lambda: bytearray(records.TNM.size))
    salary_base: Optional[float] = 0.0  # none: the employee has no salary record
    variables: List[Tuple[bytes, bytes, bytes]] = field(default_factory=list)  # concept (clipped), name, value
    system_variables: List[Tuple[bytes, bytes]] = field(default_factory=list)  # name, value
    balances: List[Tuple[bytes, float]] = field(default_factory=list)  # concept (clipped), balance
    lib: Optional[List[LibRow]] = field(default_factory=list)  # none: no LIB table
    stop_answer_end: bool = False
    queue_entry: bytearray = field(default_factory=lambda: bytearray(records.TAB_N.size))
    rru: bytearray = field(default_factory=lambda: bytearray(records.RRU.size))
    record_sizes: dict = field(default_factory=dict)  # record id -> a size below the host's, or None: no buffer


@dataclass
class CaseDocument:
    case: dict
    description: str = ""
    expected: Optional[dict] = None


def _type_name(value) -> str:
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    return {str: "string", list: "array", dict: "object"}[type(value)]


def _is_number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _dumped(value) -> str:
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def _shown_json(value) -> str:
    """A value as a message shows it: a string quoted, anything else as JSON; cut when long."""
    return quoted_text(value) if isinstance(value, str) else shown_message(_dumped(value), SHOWN_BYTES)


def _amount(value, path: str) -> float:
    if _is_number(value):
        return float(value)
    if value in ("nan", "inf", "-inf"):
        return float(value)
    shown = quoted_text(value) if isinstance(value, str) else _type_name(value)
    raise CaseError(path, f'expected an amount (a number, or "nan", "inf", "-inf"), got {shown}')


def _long(value, path: str) -> int:
    if not _is_number(value):
        raise CaseError(path, f"expected a whole number, got {_type_name(value)}")
    if isinstance(value, float) and (not math.isfinite(value) or value != math.trunc(value)):
        raise CaseError(path, f"expected a whole number, got {_dumped(value)}")
    if not -2147483648 <= value <= 2147483647:
        raise CaseError(path, f"whole number beyond the LONG range: {_dumped(value)}")
    return int(value)


def _utf8(text: str, path: str) -> bytes:
    try:
        return text.encode()
    except UnicodeEncodeError:
        raise CaseError(path, "text holds a lone surrogate, which is no character") from None


def _hex_digits(digits: str) -> Optional[bytes]:
    if len(digits) % 2 or not all(_HEX_BYTE.fullmatch(digits[i:i + 2]) for i in range(0, len(digits), 2)):
        return None
    return bytes.fromhex(digits)


def _read_text(value, path: str, or_else: str = "") -> bytes:
    """A text: a string, or {"hex": "..."} for bytes that are no UTF-8, as the outcomes write them."""
    if isinstance(value, str):
        return _utf8(value, path)
    if isinstance(value, dict) and list(value) == ["hex"] and isinstance(value["hex"], str):
        text = _hex_digits(value["hex"])
        if text is not None:
            return text
    got = "an object of other keys" if isinstance(value, dict) else _type_name(value)
    raise CaseError(path, f'expected a text (a string, or {{"hex": "..."}} for bytes that are no UTF-8){or_else}, '
                          f"got {got}")


def _text(value, path: str, width: int) -> bytes:
    if value is None:
        return b""
    text = _read_text(value, path)
    if len(text) > width - 1:
        raise CaseError(path, f"text of {len(text)} bytes is longer than its field (at most {width - 1})")
    if b"\0" in text:
        raise CaseError(path, "text holds a NUL character")
    return text


_DATE_TEXT = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", re.ASCII)


def valid_date(day: int, month: int, year: int) -> bool:
    try:
        datetime.date(year, month, day)
        return True
    except ValueError:
        return False


def _iso_date(text: str, path: str) -> bytes:
    if not _DATE_TEXT.fullmatch(text):
        raise CaseError(path, f'expected a date "YYYY-MM-DD", got {quoted_text(text)}')
    year, month, day = int(text[0:4]), int(text[5:7]), int(text[8:10])
    if not valid_date(day, month, year):
        raise CaseError(path, f"{quoted_text(text)} is no valid date")
    return bytes([day, month, year & 0xFF, year >> 8])


def _date(value, path: str) -> bytes:
    if value is None or value == "":
        return bytes(4)
    if isinstance(value, str):
        return _iso_date(value, path)
    if isinstance(value, list):
        if len(value) != 4:
            raise CaseError(path, f"a date's byte array holds 4 bytes, not {len(value)}")
        for i, byte in enumerate(value):
            if isinstance(byte, bool) or not isinstance(byte, int) or not 0 <= byte <= 255:
                raise CaseError(f"{path}[{i}]", "expected a byte (0 to 255)")
        return bytes(value)
    raise CaseError(path, f'expected a date ("YYYY-MM-DD", null, "" or an array of 4 bytes), got {_type_name(value)}')


def date_text(date: bytes) -> Optional[str]:
    """"YYYY-MM-DD" of a DATE field that holds a valid date with a year of at most 9999."""
    day, month, year = date[0], date[1], date[2] | date[3] << 8
    if not 1 <= year <= 9999 or not valid_date(day, month, year):
        return None
    return f"{year:04d}-{month:02d}-{day:02d}"


_HEX_BYTE = re.compile(r"[0-9a-fA-F]{2}", re.ASCII)


def _hex(value, path: str, size: int) -> bytearray:
    out = bytearray(size)
    if value is None:
        return out
    if not isinstance(value, str):
        raise CaseError(path, f"expected a hex text, got {_type_name(value)}")
    if len(value) % 2:
        raise CaseError(path, "hex text of odd length")
    if len(value) // 2 > size:
        raise CaseError(path, f"hex text of {len(value) // 2} bytes is longer than the buffer ({size} bytes)")
    for i in range(len(value) // 2):
        pair = value[2 * i:2 * i + 2]
        if not _HEX_BYTE.fullmatch(pair):
            raise CaseError(path, f"{quoted_text(pair)} at byte {i} is no hex byte")
        out[i] = int(pair, 16)
    return out


def _object(value, path: str) -> dict:
    if not isinstance(value, dict):
        raise CaseError(path, f"expected an object, got {_type_name(value)}")
    return value


# The fields that a case sets by name, as the case format spells them.
_RECORD_FIELDS = {
    "MSP": (records.MSP, {"EMPLEADO": "EMPLEADO", "N_PRESTAMO": "N_PRESTAMO", "F_Prestamo": "F_PRESTAMO",
                          "Valor": "VALOR", "Valor_P": "VALOR_P", "Clase": "CLASE", "I": "I", "Per_I": "PER_I",
                          "F_Ult_Int": "F_ULT_INT", "Cuota": "CUOTA", "Porc_Cargo": "PORC_CARGO",
                          "Base_Dias": "BASE_DIAS"}),
    "CMP": (records.CMP, {"CPTO_K": "CPTO_K", "CPTO_I": "CPTO_I", "AjusteSld": "AJUSTESLD", "CPTO_A": "CPTO_A",
                          "Valor_Min": "VALOR_MIN"}),
    "CPR": (records.CPR, {"F_Ini": "F_INI", "F_Fin": "F_FIN"}),
    "TNM": (records.TNM, {"Divisor": "DIVISOR", "Factor": "FACTOR", "Dias_Max": "DIAS_MAX"}),
}


def _record(value, name: str) -> bytearray:
    record, names = _RECORD_FIELDS[name]
    if isinstance(value, str):
        return _hex(value, name, record.size)
    out = bytearray(record.size)
    if value is None:
        return out
    for key, v in _object(value, name).items():
        path = f"{name}.{key}"
        if key not in names:
            raise CaseError(path, f"no such field in {name}")
        f = record.fields[names[key]]
        if f.form == records.REAL:
            records.put_real(out, f, _amount(v, path))
        elif f.form == records.LONG:
            records.put_long(out, f, _long(v, path))
        elif f.form == records.DATE:
            records.put_date_bytes(out, f, _date(v, path))
        else:
            records.put_nul_text(out, f, _text(v, path, f.width))
    return out


def _clipped(text: str, path: str) -> bytes:
    return _utf8(text, path).rstrip(b" ")


def _optional_text(value, path: str) -> Optional[bytes]:
    return None if value is None else _read_text(value, path, " or null")


def _lib_row(value, path: str) -> LibRow:
    row = LibRow()
    for key, v in _object(value, path).items():
        p = f"{path}.{key}"
        if key == "EMPLEADO":
            row.EMPLEADO = _text(v, p, records.MSP.EMPLEADO.width)
        elif key == "N_PRESTAMO":
            row.N_PRESTAMO = _text(v, p, records.MSP.N_PRESTAMO.width)
        elif key == "FECHA":
            date = _date(v, p)
            if date != bytes(4):
                row.FECHA = date_text(date)
                if row.FECHA is None:
                    raise CaseError(p, "bytes form no date; a movement's date is a date or null")
        elif key in ("Valor", "Abono"):
            setattr(row, key, _amount(v, p))
        elif key == "Marca":
            row.Marca = _text(v, p, records.LIB.MARCA.width)
        else:
            raise CaseError(p, "no such field in LIB")
    return row


def _record_sizes(value) -> dict:
    sizes = {}
    for name, v in _object(value, "record_sizes").items():
        path = f"record_sizes.{name}"
        record = records.RECORDS.get(name)
        if record is None:
            raise CaseError(path, "no such record")
        if v is None:
            sizes[record.record_id] = None
            continue
        if isinstance(v, bool) or not isinstance(v, int) or not 0 <= v <= record.size:
            raise CaseError(path, f"expected a size of 0 to {record.size} bytes or null, got {_shown_json(v)}")
        sizes[record.record_id] = v
    return sizes


def _read_salary_record(value, key, c):
    if value is None:
        c.salary_base = None
        return
    for name, v in _object(value, key).items():
        if name != "Base":
            raise CaseError(f"HSL.{name}", "no such field in HSL")
        c.salary_base = _amount(v, "HSL.Base")


def _read_variables(value, key, c):
    if value is None:
        return
    for concept, names in _object(value, key).items():
        path = f"variables.{concept}"
        if names is None:
            continue
        for name, v in _object(names, path).items():
            text = _optional_text(v, f"{path}.{name}")
            c.variables.append((_clipped(concept, path), _utf8(name, f"{path}.{name}"), text or b""))


def _read_system_variables(value, key, c):
    if value is None:
        return
    for name, v in _object(value, key).items():
        text = _optional_text(v, f"system_variables.{name}")
        if text is not None:
            c.system_variables.append((_utf8(name, f"system_variables.{name}"), text))


def _read_balances(value, key, c):
    if value is None:
        return
    for concept, v in _object(value, key).items():
        c.balances.append((_clipped(concept, f"balances.{concept}"), _amount(v, f"balances.{concept}")))


def _read_lib(value, key, c):
    if value is None:
        c.lib = None
        return
    if not isinstance(value, list):
        raise CaseError(key, f"expected an array of rows or null, got {_type_name(value)}")
    c.lib = [_lib_row(row, f"LIB[{i}]") for i, row in enumerate(value)]


def _read_stop_answer(value, key, c):
    if value == "go_on" or value is None:
        c.stop_answer_end = False
    elif value == "end":
        c.stop_answer_end = True
    else:
        raise CaseError(key, f'expected "go_on" or "end", got {_shown_json(value)}')


def _set(attribute, read):
    return lambda value, key, c: setattr(c, attribute, read(value, key))


_CASE_KEYS = {
    "MSP": _set("msp", lambda v, k: _record(v, k)),
    "CMP": _set("cmp", lambda v, k: _record(v, k)),
    "CPR": _set("cpr", lambda v, k: _record(v, k)),
    "TNM": _set("tnm", lambda v, k: _record(v, k)),
    "HSL": _read_salary_record,
    "variables": _read_variables,
    "system_variables": _read_system_variables,
    "balances": _read_balances,
    "LIB": _read_lib,
    "stop_answer": _read_stop_answer,
    "queue_entry": _set("queue_entry", lambda v, k: _hex(v, k, records.TAB_N.size)),
    "RRU": _set("rru", lambda v, k: _hex(v, k, records.RRU.size)),
    "record_sizes": _set("record_sizes", lambda v, k: _record_sizes(v)),
    "name": lambda *args: None,
    "description": lambda *args: None,
    "comment": lambda *args: None,
}


def parse_case(value) -> Case:
    c = Case()
    for key, v in _object(value, "").items():
        read = _CASE_KEYS.get(key)
        if read is None:
            raise CaseError(key, "no such key in a case")
        read(v, key, c)
    return c


def read_case_document(value) -> CaseDocument:
    """A bare case, or the case of a golden file (keys: case, and at most description and expected)."""
    if not isinstance(value, dict) or "case" not in value:
        return CaseDocument(value)
    document = CaseDocument(value["case"])
    for key, v in value.items():
        if key == "case":
            continue
        if key == "description":
            if not isinstance(v, str):
                raise CaseError(key, f"expected a text, got {_type_name(v)}")
            document.description = v
        elif key == "expected":
            if not isinstance(v, dict):
                raise CaseError(key, f"expected an outcome object, got {_type_name(v)}")
            document.expected = v
        else:
            raise CaseError(key, "no such key in a golden file (description, case, expected)")
    return document


def _finite_float(text: str) -> float:
    value = float(text)
    if math.isinf(value):
        raise ValueError(f"number {text} is beyond a double")
    return value


def _double_int(text: str) -> int:
    value = int(text)
    try:
        float(value)
    except OverflowError:
        raise ValueError(f"number {text} is beyond a double") from None
    return value


def _no_constant(name: str):
    raise ValueError(f"{name} is no JSON")


def load_json(text: str):
    """JSON as the reference host reads it: a number beyond a double, NaN or Infinity make the
    text no JSON. Raises ValueError."""
    return json.loads(text, parse_float=_finite_float, parse_int=_double_int, parse_constant=_no_constant)


# --- the outcome, in the JSON form of run-case

def amount_json(amount: float):
    if math.isnan(amount):
        return "nan"
    if math.isinf(amount):
        return "inf" if amount > 0 else "-inf"
    return amount


def date_json(date: bytes):
    if date == bytes(4):
        return None
    text = date_text(date)
    return text if text is not None else list(date)


def shown(text: bytes):
    """A text as the outcomes write it: a string when it is UTF-8, else {"hex": "..."}."""
    try:
        return bytes(text).decode("utf-8")
    except UnicodeDecodeError:
        return {"hex": bytes(text).hex()}


def refused_json(code: int, message: str):
    return None if code == host_api.REFUSAL_NONE else {"code": code, "message": message}


# --- golden files: where an outcome differs from the expected one

def _same(expected, calculated) -> bool:
    """Numbers by value (1951 and 1951.0 are one number); everything else by JSON type and
    content (true is not 1)."""
    if isinstance(expected, bool) or isinstance(calculated, bool):
        return type(expected) is type(calculated) and expected == calculated
    if _is_number(expected) and _is_number(calculated):
        return expected == calculated
    return type(expected) is type(calculated) and expected == calculated


_NOTHING = object()


def outcome_differences(expected, calculated, path: str = "") -> List[Tuple[str, object, object]]:
    """(path, expected, calculated) of each place where they differ, _NOTHING on a side that has
    nothing there; the keys in the calculated outcome's order, then those it lacks."""
    if isinstance(expected, dict) and isinstance(calculated, dict):
        out = []
        for key, value in calculated.items():
            at = f"{path}.{key}" if path else key
            out += outcome_differences(expected[key], value, at) if key in expected else [(at, _NOTHING, value)]
        out += [(f"{path}.{key}" if path else key, value, _NOTHING) for key, value in expected.items()
                if key not in calculated]
        return out
    if isinstance(expected, list) and isinstance(calculated, list):
        out = []
        for i in range(max(len(expected), len(calculated))):
            at = f"{path}[{i}]"
            if i >= len(calculated):
                out.append((at, expected[i], _NOTHING))
            elif i >= len(expected):
                out.append((at, _NOTHING, calculated[i]))
            else:
                out += outcome_differences(expected[i], calculated[i], at)
        return out
    if isinstance(expected, (dict, list)) or isinstance(calculated, (dict, list)) or not _same(expected, calculated):
        return [(path, expected, calculated)]
    return []


def difference_line(difference) -> str:
    """"rows[1].amount: expected 49, calculated 48", as cuopr-host run-case --check prints it."""
    path, expected, calculated = difference

    def side(value):
        return "nothing" if value is _NOTHING else json.dumps(value, separators=(",", ":"), ensure_ascii=False)

    return f"{path or 'the outcome'}: expected {side(expected)}, calculated {side(calculated)}"
