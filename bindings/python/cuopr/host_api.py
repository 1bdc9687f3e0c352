"""The C declarations of cuopr/host_api.h in ctypes: the host table, its entries' types and
the functions of the host-side library."""
import ctypes
from ctypes import POINTER, c_char_p, c_double, c_int32, c_uint8, c_uint32, c_void_p

HOST_API_VERSION = 2

RECORD_MSP, RECORD_CMP, RECORD_CPR, RECORD_TNM, RECORD_HSL, RECORD_LIB, RECORD_RRU, RECORD_TAB_N = range(1, 9)

STOP_GO_ON = 0
STOP_END = 1

BIND_OK = 0
REFUSAL_NONE = 0

# Every entry is __cdecl, on Windows too: CFUNCTYPE, never WINFUNCTYPE.
_entry = ctypes.CFUNCTYPE


class Text(ctypes.Structure):
    _fields_ = [("data", c_void_p), ("size", c_uint32)]

    def value(self) -> bytes:
        return ctypes.string_at(self.data, self.size) if self.size else b""


class Note(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("kind", c_int32), ("step", Text), ("name", Text), ("concept_code", Text),
                ("item", c_int32), ("whole", c_int32), ("real", c_double), ("text", Text)]


TextP = POINTER(Text)

RECORD = _entry(c_void_p, c_void_p, c_int32, POINTER(c_uint32))
VARCPTGEN = _entry(c_uint32, c_void_p, TextP, TextP, TextP, TextP, c_void_p, c_uint32)
LEERVSV = _entry(c_uint32, c_void_p, TextP, TextP, TextP, TextP, TextP, TextP, c_void_p, c_uint32)
O_SLDMSP = _entry(None, c_void_p, TextP, TextP, POINTER(c_double))
FNSQLFMT = _entry(c_uint32, c_void_p, TextP, c_void_p, c_uint32)
O_CNSHSL = _entry(c_uint8, c_void_p)
LIB_SQL = _entry(None, c_void_p, TextP)
LIB_NEXT = _entry(c_uint8, c_void_p)
TEXT_ANSWER = _entry(c_uint32, c_void_p, c_void_p, c_uint32)  # last_error, lib_file_error
APPEND = _entry(None, c_void_p)  # rru_append, tab_n_append
STOP_PROMPT = _entry(c_int32, c_void_p, TextP)
CLIPBOARD_SET = _entry(None, c_void_p, TextP)
REFUSED = _entry(None, c_void_p, c_int32, c_char_p)
NOTE = _entry(None, c_void_p, POINTER(Note))

# The entries in the table's order, with their types.
ENTRIES = [
    ("record", RECORD), ("varcptgen", VARCPTGEN), ("leervsv", LEERVSV), ("o_sldmsp", O_SLDMSP),
    ("fnsqlfmt", FNSQLFMT), ("o_cnshsl", O_CNSHSL), ("lib_sql", LIB_SQL), ("lib_next", LIB_NEXT),
    ("last_error", TEXT_ANSWER), ("lib_file_error", TEXT_ANSWER), ("rru_append", APPEND),
    ("tab_n_append", APPEND), ("stop_prompt", STOP_PROMPT), ("clipboard_set", CLIPBOARD_SET),
    # version 2: both may be NULL
    ("refused", REFUSED), ("note", NOTE),
]


class HostApi(ctypes.Structure):
    _fields_ = [("version", c_uint32), ("size", c_uint32), ("real_size", c_uint32), ("long_size", c_uint32),
                ("context", c_void_p)] + ENTRIES


def declare_host_library(lib: ctypes.CDLL) -> ctypes.CDLL:
    """Gives the functions of the host-side library their C types."""
    lib.cuopr_host_bind.argtypes = [POINTER(HostApi)]
    lib.cuopr_host_bind.restype = c_int32
    lib.cuopr_host_bind_message.argtypes = [c_int32]
    lib.cuopr_host_bind_message.restype = c_char_p
    lib.cuopr_host_last_refusal.argtypes = []
    lib.cuopr_host_last_refusal.restype = c_int32
    lib.cuopr_host_refusal_message.argtypes = [c_int32]
    lib.cuopr_host_refusal_message.restype = c_char_p
    lib.cuopr_host_refusal_name.argtypes = [c_int32]
    lib.cuopr_host_refusal_name.restype = c_char_p
    lib.cuopr_host_version.argtypes = []
    lib.cuopr_host_version.restype = c_char_p
    lib.cuopr_host_version_number.argtypes = []
    lib.cuopr_host_version_number.restype = c_int32
    return lib
