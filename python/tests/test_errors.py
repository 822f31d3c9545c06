"""Bad items, codes, models and files are refused with what and where, never coded."""

import os

import numpy as np
import pytest

import wordcode
from conftest import REPO

OLD_MODEL = REPO / "models" / "american-english-0.1.model"


class Other:
    pass


@pytest.mark.parametrize("call, error, message", [
    (lambda: wordcode.encode("ab\0c"), ValueError, "the word holds a NUL at byte 2"),
    (lambda: wordcode.encode(b"\0"), ValueError, "holds a NUL at byte 0"),
    (lambda: wordcode.encode(3), TypeError, "a word is a str or bytes, not int"),
    (lambda: wordcode.encode(bytearray(b"a")), TypeError, "not bytearray"),
    (lambda: wordcode.fits(None), TypeError, "not NoneType"),
    (lambda: wordcode.check("\ud800"), ValueError, "no UTF-8 form (it holds a lone surrogate)"),
    (lambda: wordcode.exact(b"a\0"), ValueError, "NUL at byte 1"),
    (lambda: wordcode.encode_many(["a", "b", 7]), TypeError, "item 2: a word is a str or bytes"),
    (lambda: wordcode.encode_many(["a", "b\0"]), ValueError, "item 1: the word holds a NUL"),
    (lambda: wordcode.encode_many(("a", "\udcff")), ValueError, "item 1: the word has no UTF-8"),
    (lambda: wordcode.encode_many(np.array(["ok", "a\0b"])), ValueError, "item 1: the word holds"),
    (lambda: wordcode.encode_many(np.array([b"ok", b"a\0b"])), ValueError, "item 1: the word"),
    (lambda: wordcode.encode_many(np.array(["a", Other()], dtype=object)), TypeError,
     "item 1: a word is a str or bytes, not Other"),
    (lambda: wordcode.encode_many(np.array([1, 2])), TypeError, "dtype int64 holds no words"),
    (lambda: wordcode.encode_many("apple"), TypeError, "not a single str or bytes"),
    (lambda: wordcode.encode_many(5), TypeError, "sequence or iterable of str or bytes"),
    (lambda: wordcode.collisions(["a", "x" * 4097]), ValueError,
     "item 1: the word is longer than 4096 bytes"),
    (lambda: wordcode.decode(-1), ValueError, "code -1 is outside 0 to 4294967295"),
    (lambda: wordcode.decode(2**32), ValueError, "code 4294967296 is outside"),
    (lambda: wordcode.decode(2**80), ValueError, "is outside"),
    (lambda: wordcode.decode(1.0), TypeError, "a code is an int, not float"),
    (lambda: wordcode.decode("297CC832"), TypeError, "int(text, 16)"),
    (lambda: wordcode.decode(True), TypeError, "not bool"),
    (lambda: wordcode.decode_many([0, 1, -5]), ValueError, "item 2: code -5 is outside"),
    (lambda: wordcode.decode_many([0, 2**32]), ValueError, "item 1: code 4294967296"),
    (lambda: wordcode.decode_many(np.array([0, -1])), ValueError, "item 1: code -1"),
    (lambda: wordcode.decode_many(np.array([2**32], dtype=np.uint64)), ValueError, "item 0"),
    (lambda: wordcode.decode_many([0, 1.5]), TypeError, "item 1: a code is an int, not float"),
    (lambda: wordcode.decode_many(np.array([1.0])), TypeError, "dtype float64 holds no codes"),
    (lambda: wordcode.decode_many(np.array([True])), TypeError, "dtype bool holds no codes"),
    (lambda: wordcode.decode_many(7), TypeError, "not a single int"),
    (lambda: wordcode.decode_many("7"), TypeError, "not a str or bytes"),
    (lambda: wordcode.encode("a", model="built-in"), TypeError, "incompatible"),
    (lambda: wordcode.Model.train(["a"], held_out=0.155), ValueError, "whole percent"),
    (lambda: wordcode.Model.train(["a"], held_out=0.95), ValueError, "from 0 to 0.9"),
    (lambda: wordcode.Model.train(["a"], held_out=-0.1), ValueError, "from 0 to 0.9"),
    (lambda: wordcode.Model.train(["a"], threads=0), ValueError, "threads is a number from 1"),
    (lambda: wordcode.Model.train(["", "it's"]), ValueError, "no words to train on"),
    (lambda: wordcode.Model.train(["ok", b"a\0"]), ValueError, "item 1: the word holds a NUL"),
    (lambda: wordcode.Model.train(["hello"], held_out=0.9), ValueError, "are held out"),
    (lambda: wordcode.Model.from_text(""), ValueError, "<text>: empty"),
    (lambda: wordcode.Model.from_text("wordcode-model 2\n", "mine"), ValueError,
     "mine:1: not a version of the model file"),
    (lambda: wordcode.Model.from_text(b"x" * (2**20 + 1)), ValueError,
     "too large for a model file (over 1 MiB)"),
], ids=lambda value: value if isinstance(value, str) else None)
def test_refused(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_a_bad_model_file_names_its_line(tmp_path):
    lines = OLD_MODEL.read_text().splitlines()
    row = next(i for i, line in enumerate(lines) if line.startswith("_:"))
    lines[row + 3] = lines[row + 3].replace(":", "=", 1)
    path = tmp_path / "broken.model"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match=rf"^{path}:{row + 4}: row 3 "):
        wordcode.Model.load(path)
    large = tmp_path / "large.model"
    large.write_bytes(b"#" * (2**20 + 10))
    with pytest.raises(ValueError, match="over 1 MiB"):
        wordcode.Model.load(str(large))


@pytest.mark.parametrize("path, error", [
    ("missing.model", FileNotFoundError), (".", IsADirectoryError),
])
def test_an_unreadable_model_file_is_an_os_error(tmp_path, path, error):
    with pytest.raises(error):
        wordcode.Model.load(tmp_path / path)


def test_a_failed_save_leaves_nothing(tmp_path):
    with pytest.raises(FileNotFoundError):
        wordcode.Model.builtin().save(tmp_path / "no such folder" / "x.model")
    (tmp_path / "taken").mkdir()
    with pytest.raises(IsADirectoryError):
        wordcode.Model.builtin().save(tmp_path / "taken")
    assert sorted(os.listdir(tmp_path)) == ["taken"]
    assert os.listdir(tmp_path / "taken") == []
