"""The Python module codes and decodes every line of the golden tables as
they say, with each model that ships in the package (wordcode.Model.shipped)
and with the built-in one, on every path a word or code takes: one at a
time and in batches (lists, numpy arrays, pandas Series). A word is given
as bytes, which every function takes, and also as str where it is valid
UTF-8; the others are counted as skipped for the str paths.

Run by the test golden_python (python/run-golden-test.sh) in a virtual
environment where the package is installed."""

import numpy as np
import pandas as pd
import pytest

import golden_tables
import wordcode

# The built-in model is given three ways: as the default (no model=), by
# Model.builtin(), and by its model file, which ships as every other.
BUILT_IN_WAYS = ("default", "Model.builtin()")


def model_cases():
    cases = [(name, f"Model.shipped({name!r})") for name in wordcode.shipped_models()]
    return cases + [(golden_tables.BUILT_IN, way) for way in BUILT_IN_WAYS]


def model_of(name, way):
    if way == "default":
        return None
    if way == "Model.builtin()":
        return wordcode.Model.builtin()
    return wordcode.Model.shipped(name)


def text_of(word):
    try:
        return word.decode("utf-8")
    except UnicodeDecodeError:
        return None


# Each path a word takes to its code: (name, takes str, codes of a list of words).
ENCODERS = [
    ("encode(bytes)", False, lambda words, m: [wordcode.encode(w, model=m) for w in words]),
    ("encode(str)", True, lambda words, m: [wordcode.encode(w, model=m) for w in words]),
    ("check(bytes)['code']", False,
     lambda words, m: [int(wordcode.check(w, model=m)["code"], 16) for w in words]),
    ("encode_many(list of bytes)", False, lambda words, m: wordcode.encode_many(words, model=m)),
    ("encode_many(list of str)", True, lambda words, m: wordcode.encode_many(words, model=m)),
    ("encode_many(numpy S)", False,
     lambda words, m: wordcode.encode_many(np.array(words, dtype=np.bytes_), model=m)),
    ("encode_many(numpy U)", True,
     lambda words, m: wordcode.encode_many(np.array(words, dtype=np.str_), model=m)),
    ("encode_many(numpy object)", False,
     lambda words, m: wordcode.encode_many(np.array(words, dtype=object), model=m)),
    ("encode_many(pandas Series of str)", True,
     lambda words, m: wordcode.encode_many(pd.Series(words, dtype=object), model=m)),
    ("check_many(list of bytes)['code']", False,
     lambda words, m: wordcode.check_many(words, model=m)["code"]),
]

# Each path a code takes to its text: (name, texts of a list of codes).
DECODERS = [
    ("decode", lambda codes, m: [wordcode.decode(c, model=m) for c in codes]),
    ("decode_many(list)", lambda codes, m: wordcode.decode_many(codes, model=m)),
    ("decode_many(numpy uint32)",
     lambda codes, m: wordcode.decode_many(np.array(codes, dtype=np.uint32), model=m)),
    ("decode_many(numpy int64)",
     lambda codes, m: wordcode.decode_many(np.array(codes, dtype=np.int64), model=m)),
    ("decode_many(pandas Series)",
     lambda codes, m: wordcode.decode_many(pd.Series(codes, dtype=np.uint32), model=m)),
]


def test_every_shipped_model_has_golden_tables():
    assert golden_tables.models() == wordcode.shipped_models()
    assert wordcode.Model.shipped(golden_tables.BUILT_IN) == wordcode.Model.builtin()


def fail_on(reports):
    found = "\n".join(report for report in reports if report)
    if found:
        pytest.fail(found, pytrace=False)


@pytest.mark.parametrize("name, way", model_cases())
def test_codes(name, way, capsys):
    model = model_of(name, way)
    table = golden_tables.codes(name)
    as_bytes = [(line, line.word) for line in table]
    as_str = [(line, text_of(line.word)) for line in table if text_of(line.word) is not None]
    reports = []
    for path, takes_str, encoder in ENCODERS:
        given = as_str if takes_str else as_bytes
        actual = encoder([word for _, word in given], model)
        rows = [(line.place, line.word, line.code, int(code))
                for (line, _), code in zip(given, actual, strict=True)]
        reports.append(golden_tables.mismatches(f"{name} ({way}), {path}", rows))
    with capsys.disabled():
        print(f"\n{name} ({way}): {len(table)} words, each as bytes; {len(as_str)} as str "
              f"({len(table) - len(as_str)} not valid UTF-8 skipped there)")
    fail_on(reports)


@pytest.mark.parametrize("name, way", model_cases())
def test_texts(name, way):
    model = model_of(name, way)
    table = golden_tables.texts(name)
    reports = []
    for path, decoder in DECODERS:
        actual = decoder([line.code for line in table], model)
        rows = [(line.place, line.code, line.text, text.encode("utf-8", "surrogateescape"))
                for line, text in zip(table, actual, strict=True)]
        reports.append(golden_tables.mismatches(f"{name} ({way}), {path}", rows))
    fail_on(reports)
