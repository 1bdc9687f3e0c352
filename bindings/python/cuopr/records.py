"""The fields of the host's records that the CUOPR module touches, as cuopr/records.h gives
them, and the storage forms that put and get their values.

Each field has its offset in the record buffer, its width in bytes and its storage form; each
record its minimum size (the end of the last field the module touches: a shorter buffer is
refused) and the size of the reference host's record. The bytes between the fields named here
are the host's other fields. Storage forms, all little-endian:

  REAL             8 bytes, IEEE 754 double
  LONG             4 bytes, signed 32-bit integer
  DATE             4 bytes: day, month, then the year as an unsigned 16-bit integer; four zero
                   bytes are no date
  NUL text of n    at most n - 1 bytes followed by a NUL; a text with no NUL is all n bytes
  fixed text of n  exactly n bytes, filled with blanks on the right

Texts are bytes in the host's code page, in and out.
"""
import struct
from typing import NamedTuple, Optional, Tuple

REAL, LONG, DATE, NUL_TEXT, FIXED_TEXT = "REAL", "LONG", "DATE", "NUL_TEXT", "FIXED_TEXT"


class Field(NamedTuple):
    offset: int
    width: int
    form: str


class Record(NamedTuple):
    record_id: int  # as the host table's `record` entry names it
    fields: dict  # name -> Field, the names as records.h spells them (CUOPR_MSP_<NAME>_...)
    min_size: int
    size: int  # the reference host's

    def __getattr__(self, name):  # MSP.CUOTA
        try:
            return self.fields[name]
        except KeyError:
            raise AttributeError(name) from None


MSP = Record(1, {
    "EMPLEADO": Field(0, 21, NUL_TEXT),
    "N_PRESTAMO": Field(21, 57, NUL_TEXT),
    "F_PRESTAMO": Field(78, 4, DATE),
    "VALOR": Field(82, 8, REAL),
    "VALOR_P": Field(98, 8, REAL),
    "CLASE": Field(127, 2, NUL_TEXT),
    "I": Field(129, 8, REAL),
    "PER_I": Field(145, 4, LONG),
    "F_ULT_INT": Field(161, 4, DATE),
    "CUOTA": Field(167, 8, REAL),
    "PORC_CARGO": Field(175, 8, REAL),
    "BASE_DIAS": Field(185, 15, NUL_TEXT),
}, 200, 200)
CMP = Record(2, {
    "CPTO_K": Field(36, 5, NUL_TEXT),
    "CPTO_I": Field(46, 5, NUL_TEXT),
    "AJUSTESLD": Field(51, 8, REAL),
    "CPTO_A": Field(69, 5, NUL_TEXT),
    "VALOR_MIN": Field(82, 8, REAL),
}, 90, 96)
CPR = Record(3, {
    "F_INI": Field(203, 4, DATE),
    "F_FIN": Field(207, 4, DATE),
}, 211, 216)
TNM = Record(4, {
    "DIVISOR": Field(36, 8, REAL),
    "FACTOR": Field(44, 8, REAL),
    "DIAS_MAX": Field(52, 8, REAL),
}, 60, 64)
HSL = Record(5, {"BASE": Field(29, 8, REAL)}, 37, 40)
LIB = Record(6, {
    "VALOR": Field(64, 8, REAL),
    "ABONO": Field(72, 8, REAL),
    "MARCA": Field(82, 18, NUL_TEXT),
}, 100, 184)
RRU = Record(7, {"TEXTO": Field(0, 1500, FIXED_TEXT)}, 1500, 1504)
TAB_N = Record(8, {
    "TN_CPTO": Field(0, 5, NUL_TEXT),
    "TN_VALOR": Field(13, 8, REAL),
}, 21, 32)

RECORDS = {"MSP": MSP, "CMP": CMP, "CPR": CPR, "TNM": TNM, "HSL": HSL, "LIB": LIB, "RRU": RRU, "TAB_N": TAB_N}

_REAL = struct.Struct("<d")
_LONG = struct.Struct("<i")
_DATE = struct.Struct("<BBH")


def put_real(buffer, field: Field, value: float) -> None:
    _REAL.pack_into(buffer, field.offset, value)


def get_real(buffer, field: Field) -> float:
    return _REAL.unpack_from(buffer, field.offset)[0]


def put_long(buffer, field: Field, value: int) -> None:
    """Raises struct.error for a value outside the LONG range."""
    _LONG.pack_into(buffer, field.offset, value)


def get_long(buffer, field: Field) -> int:
    return _LONG.unpack_from(buffer, field.offset)[0]


def put_date(buffer, field: Field, date: Optional[Tuple[int, int, int]]) -> None:
    """(day, month, year) as stored, or None for no date (four zero bytes)."""
    day, month, year = date if date is not None else (0, 0, 0)
    _DATE.pack_into(buffer, field.offset, day, month, year)


def get_date(buffer, field: Field) -> Tuple[int, int, int]:
    """(day, month, year) as stored; (0, 0, 0) is no date. Whether they form a date is not checked."""
    return _DATE.unpack_from(buffer, field.offset)


def put_date_bytes(buffer, field: Field, date: bytes) -> None:
    buffer[field.offset:field.offset + 4] = bytes(date)


def get_date_bytes(buffer, field: Field) -> bytes:
    return bytes(buffer[field.offset:field.offset + 4])


def put_nul_text(buffer, field: Field, text: bytes) -> int:
    """Stores at most width - 1 bytes of text and a NUL; the bytes after the NUL keep what they
    held. Returns the bytes stored: fewer than len(text) when it was cut to fit."""
    stored = min(len(text), field.width - 1)
    buffer[field.offset:field.offset + stored] = text[:stored]
    buffer[field.offset + stored] = 0
    return stored


def get_nul_text(buffer, field: Field) -> bytes:
    raw = bytes(buffer[field.offset:field.offset + field.width])
    end = raw.find(b"\0")
    return raw if end < 0 else raw[:end]


def put_fixed_text(buffer, field: Field, text: bytes) -> int:
    """Stores text cut to the width, filled with blanks. Returns the bytes of text stored."""
    stored = min(len(text), field.width)
    buffer[field.offset:field.offset + field.width] = text[:stored] + b" " * (field.width - stored)
    return stored


def get_fixed_text(buffer, field: Field) -> bytes:
    """The text without its trailing blanks."""
    return bytes(buffer[field.offset:field.offset + field.width]).rstrip(b" ")


def queue_row(entry: bytes) -> Tuple[bytes, float]:
    """The concept code and the amount of a queue entry of GLO:TAB_N."""
    return get_nul_text(entry, TAB_N.TN_CPTO), get_real(entry, TAB_N.TN_VALOR)
