"""How messages show a value that came from outside, as cuopr-host shows it: at most its first
64 bytes, with its length after it when it was cut, and every byte that would not show as
itself (a control byte, a byte that is no part of UTF-8) spelt out as \\xNN."""
SHOWN_BYTES = 64


def _utf8_sequence_at(data: bytes, i: int) -> int:
    """The length of the UTF-8 sequence that starts at data[i], or 0 when none starts there."""
    lead = data[i]
    n = 1 if lead < 0x80 else 2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF else \
        4 if 0xF0 <= lead <= 0xF4 else 0
    if n == 0 or i + n > len(data):
        return 0
    try:
        data[i:i + n].decode("utf-8")  # strict: no overlong form, no surrogate, nothing past U+10FFFF
    except UnicodeDecodeError:
        return 0
    return n


def _escaped(data: bytes, most: int, escape_these: str):
    out, i = [], 0
    while i < len(data) and i < most:
        c = data[i]
        n = _utf8_sequence_at(data, i)
        if n == 0 or c < 0x20 or c == 0x7F:
            out.append(f"\\x{c:02x}")
            i += 1
            continue
        if i + n > most:
            break
        character = data[i:i + n].decode()
        out.append("\\" + character if character in escape_these else character)
        i += n
    return "".join(out), i


def _cut_mark(used: int, size: int) -> str:
    return f"... ({size} bytes)" if used < size else ""


def _bytes(text) -> bytes:
    return text if isinstance(text, (bytes, bytearray)) else text.encode("utf-8", "surrogatepass")


def quoted_text(text) -> str:
    """"E01" between double quotes, \\" and \\\\ for a quote and a backslash; cut when long."""
    data = _bytes(text)
    shown, used = _escaped(data, SHOWN_BYTES, '"\\')
    return f'"{shown}"{_cut_mark(used, len(data))}'


def shown_message(message, most: int = 16 * SHOWN_BYTES) -> str:
    data = _bytes(message)
    shown, used = _escaped(data, most, "")
    return shown + _cut_mark(used, len(data))
