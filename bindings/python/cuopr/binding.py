"""A Python host of the CUOPR module, through ctypes.

    module = Module("/usr/lib/x86_64-linux-gnu/libcuopr.so")
    module.bind(my_host)          # my_host: a Host; the table stays alive while it is bound
    result = module.call()        # one call of CUOPR@F; raises what went wrong
    result.entries                # the queue entries that the call appended

An exception in one of the host's entries never reaches the module as a silent zero: the
binding keeps the first exception of the call, answers every later entry of that call
harmlessly without asking the host (no salary record, no rows, empty texts, a balance of 0,
"end" at the stop prompt, the binding's own scratch buffers) and drops its appends, and
raises the exception when the call returns. The queue entries of a call are handed over only
when the whole call went right, so a loan is never half posted.
"""
import ctypes
import os
import sys
import threading
from dataclasses import dataclass, field
from typing import List, Optional

from . import host_api, records

if sys.platform == "win32":
    MODULE_NAME, HOST_LIBRARY_NAME = "cuopr.dll", "cuoprhost.dll"
else:
    MODULE_NAME, HOST_LIBRARY_NAME = "libcuopr.so", "libcuoprhost.so"


class CuoprError(Exception):
    """A failure of the binding or of a call, with its code where the library gives one."""

    def __init__(self, message: str, code: Optional[int] = None):
        super().__init__(message)
        self.code = code
        self.message = message


class ModuleNotLoaded(CuoprError):
    pass


class BindRefused(CuoprError):
    """cuopr_host_bind refused the table; nothing was bound."""


class CallRefused(CuoprError):
    """The module refused the call: it did nothing (cuopr_host_last_refusal and its message)."""


class Host:
    """What a host answers. Every text, in and out, is bytes in the host's code page. An entry
    that is not overridden raises, which fails the call that needs it."""

    def record(self, record_id: int):
        """The calling thread's buffer of a record (host_api.RECORD_*): a writable buffer such
        as a bytearray, which must stay as it is until the call returns; None when there is none."""
        raise NotImplementedError("record")

    def varcptgen(self, concept: bytes, arg2: bytes, arg3: bytes, name: bytes) -> bytes:
        raise NotImplementedError("varcptgen")

    def leervsv(self, name: bytes, description: bytes, value_type: bytes, default: bytes, text5: bytes,
                text6: bytes) -> bytes:
        raise NotImplementedError("leervsv")

    def o_sldmsp(self, loan: bytes, concept: bytes) -> float:
        raise NotImplementedError("o_sldmsp")

    def fnsqlfmt(self, value: bytes) -> bytes:
        raise NotImplementedError("fnsqlfmt")

    def o_cnshsl(self) -> int:
        """0 when the HSL buffer now holds the current employee's salary record."""
        raise NotImplementedError("o_cnshsl")

    def lib_sql(self, statement: bytes) -> None:
        raise NotImplementedError("lib_sql")

    def lib_next(self) -> int:
        """0 when the next row of the statement is now in the LIB buffer."""
        raise NotImplementedError("lib_next")

    def last_error(self) -> bytes:
        raise NotImplementedError("last_error")

    def lib_file_error(self) -> bytes:
        raise NotImplementedError("lib_file_error")

    def stop_prompt(self, message: bytes) -> int:
        """host_api.STOP_GO_ON or host_api.STOP_END."""
        raise NotImplementedError("stop_prompt")

    def clipboard_set(self, text: bytes) -> None:
        raise NotImplementedError("clipboard_set")


@dataclass
class CallResult:
    entries: List[bytes] = field(default_factory=list)  # each queue entry appended: the whole entry buffer
    trace: List[bytes] = field(default_factory=list)  # each RRU record appended: the whole buffer
    ended: bool = False  # the stop prompt answered STOP_END: the host ends the program


class _Call:
    """One call of CUOPR@F in progress: the host it asks, what it appended, the buffers handed
    out (kept alive until it returns) and the first exception of the host's entries."""

    def __init__(self, host: Optional[Host]):
        self.host = host
        self.result = CallResult()
        self.exception: Optional[BaseException] = None
        self.failed_entry = ""
        self.buffers = {}  # record id -> (the host's buffer, its ctypes array)
        self.scratch = {}  # record id -> ctypes array, answered once the call has failed

    def fail(self, exception: BaseException, entry: str) -> None:
        if self.exception is None:
            self.exception, self.failed_entry = exception, entry


# The calls running on each thread, innermost last (a call made from inside an entry is
# refused by the module, but its entries still look their records up).
_calls = threading.local()


def _current_call() -> Optional[_Call]:
    stack = getattr(_calls, "stack", None)
    return stack[-1] if stack else None


def _text(p) -> bytes:
    return p.contents.value() if p else b""


def _answer(answer, out, capacity: int) -> int:
    if not isinstance(answer, (bytes, bytearray)):
        raise TypeError(f"a text answer must be bytes, not {type(answer).__name__}")
    if len(answer) > 0xFFFFFFFF:
        raise ValueError("a text answer of 4 GiB or more")
    if out and capacity:
        ctypes.memmove(out, bytes(answer[:capacity]), min(len(answer), capacity))
    return len(answer)


def _byte(answer, entry: str) -> int:
    if isinstance(answer, bool) or not isinstance(answer, int) or not 0 <= answer <= 255:
        raise TypeError(f"{entry} answers a byte (an int from 0 to 255), not {answer!r}")
    return answer


class Binding:
    """The host's table, bound for the process. It holds the table and every entry's ctypes
    function, and the module keeps it while it is bound, so that nothing the C side points to
    is collected before unbind()."""

    def __init__(self, module: "Module", host: Host):
        self.module = module
        self.host = host
        self._functions = []
        table = host_api.HostApi()
        table.version = host_api.HOST_API_VERSION
        table.size = ctypes.sizeof(host_api.HostApi)
        table.real_size = ctypes.sizeof(ctypes.c_double)
        table.long_size = ctypes.sizeof(ctypes.c_int32)
        table.context = None
        harmless = {
            "record": self._scratch_record,
            "o_sldmsp": lambda loan, concept, balance: self._set_balance(balance, 0.0),
            "o_cnshsl": lambda: 1,
            "lib_next": lambda: 1,
            "stop_prompt": lambda message: host_api.STOP_END,
        }
        for name, entry_type in host_api.ENTRIES:
            body = getattr(self, "_" + name, None)
            if body is None:  # refused, note: not given
                continue
            function = entry_type(self._guarded(name, body, harmless.get(name, lambda *args: 0)))
            self._functions.append(function)
            setattr(table, name, function)
        self.table = table

    def unbind(self) -> None:
        self.module._unbind(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.unbind()

    def _guarded(self, name, body, harmless):
        def entry(context, *args):
            call = _current_call()
            if call is None:  # called from outside Module.call: nobody to raise to
                call = _Call(self.host)
                try:
                    return body(call, *args)
                except BaseException as e:  # noqa: B902 - said at once, never a silent zero
                    sys.unraisablehook(_Unraisable(e, f"the host's {name}, called outside Module.call"))
                    return harmless(*args)
            if call.exception is not None:
                return harmless(*args)
            try:
                return body(call, *args)
            except BaseException as e:  # noqa: B902 - kept and raised when the call returns
                call.fail(e, name)
                return harmless(*args)

        return entry

    # --- the entries

    def _record(self, call: _Call, record_id, size):
        buffer = call.host.record(record_id)
        if buffer is None:
            call.buffers.pop(record_id, None)
            if size:
                size[0] = 0
            return None
        held = call.buffers.get(record_id)
        if held is None or held[0] is not buffer:
            view = memoryview(buffer).cast("B")
            if len(view) > 0xFFFFFFFF:
                raise ValueError(f"record {record_id}: a buffer of 4 GiB or more")
            held = (buffer, (ctypes.c_uint8 * len(view)).from_buffer(view))
            call.buffers[record_id] = held
        if size:
            size[0] = len(held[1])
        return ctypes.addressof(held[1])

    def _scratch_record(self, record_id, size):
        call = _current_call()
        known = [r for r in records.RECORDS.values() if r.record_id == record_id]
        if call is None or not known:
            if size:
                size[0] = 0
            return None
        scratch = call.scratch.get(record_id)
        if scratch is None:
            scratch = call.scratch[record_id] = (ctypes.c_uint8 * known[0].size)()
        if size:
            size[0] = len(scratch)
        return ctypes.addressof(scratch)

    def _varcptgen(self, call, concept, arg2, arg3, name, out, capacity):
        return _answer(call.host.varcptgen(_text(concept), _text(arg2), _text(arg3), _text(name)), out, capacity)

    def _leervsv(self, call, name, description, value_type, default, text5, text6, out, capacity):
        answer = call.host.leervsv(_text(name), _text(description), _text(value_type), _text(default), _text(text5),
                                   _text(text6))
        return _answer(answer, out, capacity)

    @staticmethod
    def _set_balance(balance, value):
        if balance:
            balance[0] = value

    def _o_sldmsp(self, call, loan, concept, balance):
        value = call.host.o_sldmsp(_text(loan), _text(concept))
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise TypeError(f"o_sldmsp answers a number, not {value!r}")
        self._set_balance(balance, float(value))

    def _fnsqlfmt(self, call, value, out, capacity):
        return _answer(call.host.fnsqlfmt(_text(value)), out, capacity)

    def _o_cnshsl(self, call):
        return _byte(call.host.o_cnshsl(), "o_cnshsl")

    def _lib_sql(self, call, statement):
        call.host.lib_sql(_text(statement))

    def _lib_next(self, call):
        return _byte(call.host.lib_next(), "lib_next")

    def _last_error(self, call, out, capacity):
        return _answer(call.host.last_error(), out, capacity)

    def _lib_file_error(self, call, out, capacity):
        return _answer(call.host.lib_file_error(), out, capacity)

    def _appended(self, call, record_id) -> bytes:
        held = call.buffers.get(record_id)
        if held is None:  # appended before it was looked up: the host's buffer as it stands
            self._record(call, record_id, None)
            held = call.buffers.get(record_id)
        if held is None:
            raise ValueError(f"record {record_id} has no buffer to append")
        return bytes(held[1])

    def _rru_append(self, call):
        call.result.trace.append(self._appended(call, host_api.RECORD_RRU))

    def _tab_n_append(self, call):
        call.result.entries.append(self._appended(call, host_api.RECORD_TAB_N))

    def _stop_prompt(self, call, message):
        answer = call.host.stop_prompt(_text(message))
        if answer not in (host_api.STOP_GO_ON, host_api.STOP_END) or isinstance(answer, bool):
            raise ValueError(f"stop_prompt answers STOP_GO_ON or STOP_END, not {answer!r}")
        if answer == host_api.STOP_END:
            call.result.ended = True
        return answer

    def _clipboard_set(self, call, text):
        call.host.clipboard_set(_text(text))


class _Unraisable:
    def __init__(self, exception, where):
        self.exc_type, self.exc_value, self.exc_traceback = type(exception), exception, exception.__traceback__
        self.err_msg, self.object = f"Exception in {where}", None


def _export(library: ctypes.CDLL, path: str):
    """The module's one export, CUOPR@F: on ELF the symbol CUOPR of version node F."""
    entry_type = ctypes.CFUNCTYPE(None)
    if sys.platform == "win32":
        try:
            return entry_type(ctypes.cast(library["CUOPR@F"], ctypes.c_void_p).value)
        except AttributeError:
            raise ModuleNotLoaded(f"{path} has no export CUOPR@F") from None
    dlvsym = ctypes.CDLL(None).dlvsym
    dlvsym.restype = ctypes.c_void_p
    dlvsym.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    address = dlvsym(library._handle, b"CUOPR", b"F")
    if not address:
        raise ModuleNotLoaded(f"{path} has no export CUOPR@F (symbol CUOPR, version F)")
    return entry_type(address)


# The one bound binding of the process, kept here so that its table outlives every reference
# the host holds. Bindings are made and ended under the lock.
_bound: Optional[Binding] = None
_bind_lock = threading.Lock()


class Module:
    """The module's library and the host-side library that it imports. The host library is
    loaded first, from beside the module unless given, so that the module finds that copy."""

    def __init__(self, path: str, host_library: Optional[str] = None):
        host_library = host_library or os.path.join(os.path.dirname(os.path.abspath(path)), HOST_LIBRARY_NAME)
        try:
            self.host_library = host_api.declare_host_library(ctypes.CDLL(host_library))
            self._library = ctypes.CDLL(path)
        except OSError as e:
            raise ModuleNotLoaded(f"cannot load the module: {e}") from e
        self.path = path
        self._entry = _export(self._library, path)

    def bind(self, host: Host) -> Binding:
        """Binds a table of the host's entries for the process, in place of any other."""
        global _bound
        binding = Binding(self, host)
        with _bind_lock:
            code = self.host_library.cuopr_host_bind(ctypes.byref(binding.table))
            if code != host_api.BIND_OK:
                raise BindRefused(self.host_library.cuopr_host_bind_message(code).decode(), code)
            _bound = binding
        return binding

    def _unbind(self, binding: Binding) -> None:
        global _bound
        with _bind_lock:
            if _bound is not binding:
                return
            code = self.host_library.cuopr_host_bind(None)
            if code != host_api.BIND_OK:
                raise BindRefused(self.host_library.cuopr_host_bind_message(code).decode(), code)
            _bound = None

    def call(self) -> CallResult:
        """One call of CUOPR@F with the loan's records in place. Raises the first exception of
        the host's entries, or CallRefused when the module refused the call."""
        bound = _bound
        call = _Call(bound.host if bound is not None else None)
        stack = _calls.__dict__.setdefault("stack", [])
        stack.append(call)
        try:
            self._entry()
        finally:
            stack.pop()
            call.buffers.clear()
        if call.exception is not None:
            exception = call.exception
            if hasattr(exception, "add_note"):
                exception.add_note(f"raised in the host's {call.failed_entry} during a call of CUOPR@F; "
                                   "the call's later entries were answered harmlessly and nothing was posted")
            raise exception
        code = self.host_library.cuopr_host_last_refusal()
        if code != host_api.REFUSAL_NONE:
            raise CallRefused(self.host_library.cuopr_host_refusal_message(code).decode(), code)
        return call.result
