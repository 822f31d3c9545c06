"""Every form words and codes come in gives the same results, and codes round-trip."""

import threading

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import wordcode
from strategies import codes, word_lists

WORDS = ["apple", "Zeus", "", "C++", "Ärger", "naïve", "communication", "a b", "x" * 5000]


@pytest.mark.parametrize("form", [
    list, tuple, iter, lambda words: (word for word in words),
    lambda words: np.array(words), lambda words: np.array(words, dtype=object),
    lambda words: [word.encode("utf-8") for word in words],
    lambda words: np.array([word.encode("utf-8") for word in words]),
    lambda words: np.array(words).astype(">U5000"),  # the other byte order
    lambda words: np.array([w for w in words for _ in "ab"])[::2],  # a view with a stride
    lambda words: np.ma.array(words),  # masked, with no item masked
], ids=["list", "tuple", "iterator", "generator", "U", "object", "bytes", "S", "U big-endian",
        "strided view", "unmasked"])
def test_every_form_of_words_gives_the_same_codes(form):
    expected = [wordcode.encode(word) for word in WORDS]
    codes_of_form = wordcode.encode_many(form(WORDS))
    assert codes_of_form.dtype == np.uint32
    assert codes_of_form.tolist() == expected


def test_an_array_keeps_its_shape():
    words = np.array([["apple", "pear"], ["plum", "fig"], ["kiwi", "lime"]])
    codes_of_array = wordcode.encode_many(words)
    assert codes_of_array.shape == (3, 2)
    assert codes_of_array.tolist() == [[wordcode.encode(w) for w in row] for row in words]
    # Not in C order: read as numpy reads it, and shaped as given.
    assert wordcode.encode_many(words.T).tolist() == codes_of_array.T.tolist()
    assert wordcode.encode_many(np.asfortranarray(words)).tolist() == codes_of_array.tolist()
    # A broadcast view stands for many items in the memory of one.
    many = wordcode.encode_many(np.broadcast_to(np.array(["x" * 300]), (100_000,)))
    assert many.shape == (100_000,) and set(many.tolist()) == {wordcode.encode("x" * 300)}
    assert wordcode.encode_many(np.array([], dtype="U1")).shape == (0,)
    assert wordcode.encode_many([]).shape == (0,)


@pytest.mark.parametrize("form", [
    list, tuple, iter, lambda codes: np.array(codes, dtype=np.uint32),
    lambda codes: np.array(codes, dtype=np.int64), lambda codes: np.array(codes, dtype=np.uint64),
    lambda codes: np.array(codes, dtype=object), lambda codes: [np.uint32(c) for c in codes],
    lambda codes: np.array(codes, dtype=">u4"), lambda codes: np.array(codes, dtype=">i8"),
    lambda codes: np.array([c for c in codes for _ in "ab"], dtype=np.uint32)[::2],
], ids=["list", "tuple", "iterator", "uint32", "int64", "uint64", "object", "numpy ints",
        "big-endian", "big-endian int64", "strided view"])
def test_every_form_of_codes_gives_the_same_texts(form):
    given_codes = [0, 1, 0x297CC832, 0x7FFFFFFF, 0xFFFFFFFF]
    expected = [wordcode.decode(code) for code in given_codes]
    assert wordcode.decode_many(form(given_codes)) == expected
    small = [wordcode.decode(code) for code in range(4)]
    assert wordcode.decode_many(np.array([[0, 1], [2, 3]], dtype=np.uint16)) == small
    assert wordcode.decode_many(np.array([[0, 2], [1, 3]], dtype=np.int8).T) == small


@settings(max_examples=200, deadline=None)
@given(codes, st.sampled_from([None, "trained"]))
def test_a_decoded_text_codes_back_to_its_code(trained_model, code, which):
    model = trained_model if which else None
    for keep in (False, True):
        text = wordcode.decode(code, keep, model=model)
        assert wordcode.encode(text, model=model) == code
        assert set(text) <= set(" !#$&@0123456789abcdefghijklmnopqrstuvwxyz")
    assert wordcode.decode(code, True, model=model).rstrip(" ") == wordcode.decode(code, model=model)


@settings(max_examples=100, deadline=None)
@given(word_lists)
def test_a_word_that_fits_comes_back(words):
    for word, check in zip(words, map(wordcode.check, words)):
        assert check["code"] == f"{wordcode.encode(word):08X}"
        decoded = wordcode.decode(wordcode.encode(word))
        if check["exact"]:
            assert check["fits"] and decoded.startswith(word.lower())
        if check["fits"]:
            assert check["bits"] <= 32.0
        else:
            assert check["bits"] > 32.0


def test_threads_code_at_once():
    """While one thread codes a large batch, others code theirs: same results."""
    words = [f"word{number}" for number in range(200_000)]
    expected = wordcode.encode_many(words)
    results = [None] * 4

    def code(slot):
        results[slot] = wordcode.encode_many(words)

    threads = [threading.Thread(target=code, args=(slot,)) for slot in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result in results:
        assert np.array_equal(result, expected)


@pytest.fixture(scope="module")
def trained_model():
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::30]
    return wordcode.Model.train(words, held_out=0.0)
