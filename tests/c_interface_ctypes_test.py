"""The C interface through Python's ctypes on libwordcode.so, against wordcode:
what a foreign-function caller gets, declared from the header's types alone.

  WORDCODE_LIBRARY=libwordcode.so WORDCODE_BINARY=wordcode WORDCODE_VERSION=1.1.0 \
  WORDCODE_MODEL=models/american-english-0.1.model python3 -m pytest c_interface_ctypes_test.py
"""

import ctypes
import json
import os
import subprocess

import pytest
from hypothesis import given, settings, strategies as st

OK, ARGUMENT, MODEL = 0, 1, 2
WORDCODE = os.environ["WORDCODE_BINARY"]
OLD_MODEL = os.environ["WORDCODE_MODEL"]


class CheckResult(ctypes.Structure):
    _fields_ = [("code", ctypes.c_uint32), ("fits", ctypes.c_int), ("exact", ctypes.c_int),
                ("bits", ctypes.c_double)]


def declared(library):
    """The header's declarations, as ctypes needs them."""
    c = ctypes
    model_p = c.c_void_p
    functions = {
        "wordcode_version": (c.c_char_p, []),
        "wordcode_model_load": (c.c_int, [c.c_char_p, c.POINTER(model_p), c.c_char_p, c.c_size_t]),
        "wordcode_model_parse": (c.c_int, [c.c_char_p, c.c_size_t, c.c_char_p, c.POINTER(model_p),
                                           c.c_char_p, c.c_size_t]),
        "wordcode_model_free": (None, [model_p]),
        "wordcode_model_fingerprint": (c.c_uint32, [model_p]),
        "wordcode_model_same_table": (c.c_int, [model_p, model_p]),
        "wordcode_encode": (c.c_int, [model_p, c.c_char_p, c.c_size_t, c.POINTER(c.c_uint32)]),
        "wordcode_decode": (c.c_int, [model_p, c.c_uint32, c.c_char_p, c.c_size_t,
                                      c.POINTER(c.c_size_t)]),
        "wordcode_check": (c.c_int, [model_p, c.c_char_p, c.c_size_t, c.POINTER(CheckResult)]),
        "wordcode_encode_many": (c.c_int, [model_p, c.POINTER(c.c_char_p), c.POINTER(c.c_size_t),
                                           c.c_size_t, c.POINTER(c.c_uint32)]),
        "wordcode_check_many": (c.c_int, [model_p, c.POINTER(c.c_char_p), c.POINTER(c.c_size_t),
                                          c.c_size_t, c.POINTER(CheckResult)]),
        "wordcode_status_string": (c.c_char_p, [c.c_int]),
        "wordcode_decode_many": (c.c_int, [model_p, c.POINTER(c.c_uint32), c.c_size_t, c.c_char_p,
                                           c.c_size_t]),
    }
    for name, (result, arguments) in functions.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


lib = declared(ctypes.CDLL(os.environ["WORDCODE_LIBRARY"]))


def run(*arguments, text=""):
    done = subprocess.run([WORDCODE, *arguments], input=text.encode("latin-1"),
                          capture_output=True, check=False)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def load(path):
    model = ctypes.c_void_p()
    error = ctypes.create_string_buffer(256)
    status = lib.wordcode_model_load(path.encode(), ctypes.byref(model), error, len(error))
    assert status == OK, error.value
    return model


def encode_all(model, words):
    count = len(words)
    pointers = (ctypes.c_char_p * count)(*words)
    lengths = (ctypes.c_size_t * count)(*map(len, words))
    codes = (ctypes.c_uint32 * count)()
    assert lib.wordcode_encode_many(model, pointers, lengths, count, codes) == OK
    for word, code in zip(words, codes):
        one = ctypes.c_uint32()
        assert lib.wordcode_encode(model, word, len(word), ctypes.byref(one)) == OK
        assert one.value == code
    return list(codes)


def decode_all(model, codes):
    capacity = 256
    count = len(codes)
    texts = ctypes.create_string_buffer(count * capacity)
    assert lib.wordcode_decode_many(model, (ctypes.c_uint32 * count)(*codes), count, texts,
                                    capacity) == OK
    return [texts.raw[i * capacity:(i + 1) * capacity].split(b"\0")[0] for i in range(count)]


# Lines for wordcode: any byte but NUL, LF and CR.
line_words = st.lists(st.binary(max_size=40).map(
    lambda word: word.replace(b"\0", b"z").replace(b"\n", b"n").replace(b"\r", b"r")),
    min_size=1, max_size=60)


@pytest.mark.parametrize("model_path", [None, OLD_MODEL])
@settings(max_examples=40, deadline=None)
@given(words=line_words)
def test_codes_and_texts_are_wordcode_s(model_path, words):
    model = load(model_path) if model_path else None
    try:
        options = ["--model", model_path] if model_path else []
        lines = "".join(word.decode("latin-1") + "\n" for word in words)
        status, out, err = run("encode", *options, text=lines)
        assert status == 0, err
        codes = encode_all(model, words)
        assert "".join(f"{code:08X}\n" for code in codes) == out
        status, out, err = run("decode", *options, text=out)
        assert status == 0, err
        assert b"".join(text + b"\n" for text in decode_all(model, codes)) == out.encode("latin-1")
    finally:
        lib.wordcode_model_free(model)


def test_check_is_wordcode_check_s():
    words = [b"apple", b"C++", b"communication", b"", b"Rosalind"]
    status, out, _ = run("check", "--json", text="".join(w.decode() + "\n" for w in words))
    assert status == 1  # communication does not fit
    for word, line in zip(words, out.splitlines()):
        expected = json.loads(line)
        result = CheckResult()
        assert lib.wordcode_check(None, word, len(word), ctypes.byref(result)) == OK
        assert f"{result.code:08X}" == expected["code"]
        assert (bool(result.fits), bool(result.exact)) == (expected["fits"], expected["exact"])
        assert abs(result.bits - expected["bits"]) <= 0.1


def test_status_strings_are_distinct():
    texts = [lib.wordcode_status_string(status) for status in (OK, ARGUMENT, MODEL, 3)]
    unknown = lib.wordcode_status_string(-12345)
    assert all(texts) and unknown
    assert len(set(texts + [unknown])) == 5
    assert lib.wordcode_status_string(9999) == unknown


def test_check_many_is_check_one_at_a_time():
    words = [b"apple", b"C++", b"communication", b"", b"Jump?"]
    pointers = (ctypes.c_char_p * len(words))(*words)
    lengths = (ctypes.c_size_t * len(words))(*map(len, words))
    many = (CheckResult * len(words))()
    assert lib.wordcode_check_many(None, pointers, lengths, len(words), many) == OK
    for word, got in zip(words, many):
        one = CheckResult()
        assert lib.wordcode_check(None, word, len(word), ctypes.byref(one)) == OK
        assert (got.code, got.fits, got.exact, got.bits) == (one.code, one.fits, one.exact,
                                                              one.bits)


def test_version_and_fingerprints():
    assert lib.wordcode_version().decode() == os.environ["WORDCODE_VERSION"]
    _, out, _ = run("model", "--json", OLD_MODEL)
    model = load(OLD_MODEL)
    assert f'"fingerprint": "{lib.wordcode_model_fingerprint(model):08X}"' in out
    again = load(OLD_MODEL)
    assert lib.wordcode_model_same_table(model, again) == 1
    assert lib.wordcode_model_same_table(model, None) == 0
    lib.wordcode_model_free(again)
    lib.wordcode_model_free(model)
    _, out, _ = run("model", "--json")
    assert f'"fingerprint": "{lib.wordcode_model_fingerprint(None):08X}"' in out


def test_refused_arguments_write_nothing():
    code = ctypes.c_uint32(7)
    assert lib.wordcode_encode(None, b"ab\0c", 4, ctypes.byref(code)) == ARGUMENT
    assert lib.wordcode_encode(None, None, 1, ctypes.byref(code)) == ARGUMENT
    assert lib.wordcode_encode(None, b"ab", 2, None) == ARGUMENT
    assert code.value == 7
    text = ctypes.create_string_buffer(b"untouched", 16)
    assert lib.wordcode_decode(None, 0, text, 0, None) == ARGUMENT
    assert lib.wordcode_decode(None, 0, None, 16, None) == ARGUMENT
    assert lib.wordcode_decode_many(None, (ctypes.c_uint32 * 1)(0), 1, text, 0) == ARGUMENT
    assert text.value == b"untouched"
    result = CheckResult(7, 7, 7, 7.0)
    assert lib.wordcode_check(None, b"a\0", 2, ctypes.byref(result)) == ARGUMENT
    assert (result.code, result.fits, result.exact, result.bits) == (7, 7, 7, 7.0)
    words = (ctypes.c_char_p * 2)(b"apple", b"ba\0na")
    codes = (ctypes.c_uint32 * 2)(7, 7)
    assert lib.wordcode_encode_many(None, words, (ctypes.c_size_t * 2)(5, 5), 2, codes) == ARGUMENT
    assert list(codes) == [7, 7]
    results = (CheckResult * 2)(CheckResult(7, 7, 7, 7.0), CheckResult(7, 7, 7, 7.0))
    assert lib.wordcode_check_many(None, words, (ctypes.c_size_t * 2)(5, 5), 2, results) == ARGUMENT
    assert [r.code for r in results] == [7, 7]


def test_cut_texts_keep_the_whole_length():
    code = ctypes.c_uint32()
    assert lib.wordcode_encode(None, b"rosalind", 8, ctypes.byref(code)) == OK
    length = ctypes.c_size_t()
    for capacity, expected in [(1, b""), (4, b"ros"), (9, b"rosalind"), (64, b"rosalind")]:
        text = ctypes.create_string_buffer(capacity)
        assert lib.wordcode_decode(None, code, text, capacity, ctypes.byref(length)) == OK
        assert (text.value, length.value) == (expected, 8)


def test_bad_models_give_the_loaders_message(tmp_path):
    bad = tmp_path / "short.model"
    bad.write_bytes(b"wordcode-model 1\n")
    status, _, err = run("model", str(bad))
    assert status == 2
    message = err.removeprefix("wordcode: ").rstrip("\n").encode()
    model = ctypes.c_void_p(12345)
    for capacity in [len(message) + 1, 10, 1]:
        error = ctypes.create_string_buffer(b"x" * capacity, capacity)
        assert lib.wordcode_model_load(str(bad).encode(), ctypes.byref(model), error,
                                       capacity) == MODEL
        assert error.value == message[:capacity - 1]
        assert lib.wordcode_model_parse(b"wordcode-model 1\n", 17, str(bad).encode(),
                                        ctypes.byref(model), error, capacity) == MODEL
        assert error.value == message[:capacity - 1]
    assert model.value == 12345
    assert lib.wordcode_model_load(str(bad).encode(), ctypes.byref(model), None, 0) == MODEL
    assert lib.wordcode_model_load(str(bad).encode(), ctypes.byref(model), error, 0) == ARGUMENT
    assert lib.wordcode_model_load(None, ctypes.byref(model), None, 0) == ARGUMENT
    assert model.value == 12345
