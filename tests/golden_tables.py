"""The golden tables, read for the bindings' golden tests: each model's
words with their codes (NAME.codes) and codes with their texts
(NAME.texts), from WORDCODE_GOLDEN_DIR when it is set, else from
tests/golden beside this file. Fields come back as the exact bytes that
wordcode encode --pairs escaped, and a failure lists every mismatch, up to
a bound, each with its file, line, word, expected and actual value."""

import os
import re
from pathlib import Path
from typing import List, NamedTuple

# The built-in table's model file: the built-in model codes as it does.
BUILT_IN = "american-english-0.3"
LISTED_MISMATCHES = 25

_CODE = re.compile(rb"[0-9A-F]{8}")
_ESCAPE = re.compile(rb"\\(?:x([0-9A-F]{2})|(.)|$)", re.DOTALL)


def directory() -> Path:
    if "WORDCODE_GOLDEN_DIR" in os.environ:
        return Path(os.environ["WORDCODE_GOLDEN_DIR"])
    return Path(__file__).resolve().parent / "golden"


class Coded(NamedTuple):
    """A line of NAME.codes: a word and its code."""

    place: str  # FILE:LINE
    word: bytes
    code: int


class Decoded(NamedTuple):
    """A line of NAME.texts: a code and its text."""

    place: str
    code: int
    text: bytes


def unescape(field: bytes, place: str) -> bytes:
    """Undoes --pairs' three escapes: \\t, \\\\ and \\xHH."""

    def one(match):
        if match.group(1) is not None:
            return bytes([int(match.group(1), 16)])
        escaped = {b"t": b"\t", b"\\": b"\\"}.get(match.group(2))
        if escaped is None:
            raise ValueError(f"{place}: {match.group(0)!r} is none of the escapes \\t, \\\\, \\xHH")
        return escaped

    return _ESCAPE.sub(one, field)


def _data_lines(name: str, kind: str):
    """(FILE:LINE, first field, second field) of each data line; a line
    without a tab is a comment."""
    path = directory() / f"{name}.{kind}"
    found = []
    for number, line in enumerate(path.read_bytes().split(b"\n"), start=1):
        if b"\t" not in line:
            continue
        place = f"{path.name}:{number}"
        fields = line.split(b"\t")
        if len(fields) != 2:
            raise ValueError(f"{place}: a data line has exactly one tab")
        found.append((place, *fields))
    if not found:
        raise ValueError(f"{path}: no data lines")
    return found


def _code(field: bytes, place: str) -> int:
    if not _CODE.fullmatch(field):
        raise ValueError(f"{place}: {field!r} is not 8 upper-case hexadecimal digits")
    return int(field, 16)


def codes(name: str) -> List[Coded]:
    return [Coded(place, unescape(word, place), _code(code, place))
            for place, word, code in _data_lines(name, "codes")]


def texts(name: str) -> List[Decoded]:
    return [Decoded(place, _code(code, place), unescape(text, place))
            for place, code, text in _data_lines(name, "texts")]


def models() -> List[str]:
    """The models that have both tables, sorted."""
    return sorted(path.stem for path in directory().glob("*.codes")
                  if path.with_suffix(".texts").is_file())


def shown(value) -> str:
    """A code as its 8 hexadecimal digits; a word or text as Python writes
    bytes, every byte visible."""
    if isinstance(value, int) and not isinstance(value, bool):
        return f"{value:08X}"
    return repr(value)[1:] if isinstance(value, bytes) else repr(value)


def mismatches(what: str, rows) -> str:
    """The report of (place, word, expected, actual) rows that differ, or ''."""
    wrong = [row for row in rows if row[2] != row[3]]
    if not wrong:
        return ""
    lines = [f"{what}: {len(wrong)} of {len(rows)} differ from the golden table"]
    for place, word, expected, actual in wrong[:LISTED_MISMATCHES]:
        lines.append(f"  {place}: {shown(word)}: expected {shown(expected)}, got {shown(actual)}")
    if len(wrong) > LISTED_MISMATCHES:
        lines.append(f"  and {len(wrong) - LISTED_MISMATCHES} more")
    return "\n".join(lines)
