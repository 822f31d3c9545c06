"""What a data user hands the batch functions: pandas Series, and check_many's arrays."""

import subprocess
import sys
import warnings

import numpy as np
import pandas as pd
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import wordcode
from strategies import word_lists

FIELDS = {"code": np.uint32, "fits": np.bool_, "exact": np.bool_, "empty": np.bool_,
          "bits": np.float64}
WORDS = ["apple", "Zeus", "", "C++", "Ärger", ".", "communication", "x" * 5000]


@pytest.fixture(scope="module", params=["built-in", "0.1", "trained"])
def model(request, trained_model):
    return {"built-in": None, "0.1": wordcode.Model.shipped("american-english-0.1"),
            "trained": trained_model}[request.param]


def as_checked(result, position):
    """check_many's items at a position, in check's form."""
    return {"code": f"{int(result['code'][position]):08X}",
            **{name: result[name][position].item() for name in ("fits", "exact", "empty", "bits")}}


@settings(max_examples=40, deadline=None)
@given(word_lists)
def test_check_many_gives_what_check_gives(model, words):
    # Enough of them for the batch to be checked without the lock, too.
    for batch in (words, words * (300 // len(words) + 1)):
        result = wordcode.check_many(batch, model=model)
        assert {name: array.dtype for name, array in result.items()} == {
            name: np.dtype(dtype) for name, dtype in FIELDS.items()}
        assert all(array.shape == (len(batch),) for array in result.values())
        for position, word in enumerate(batch):
            expected = wordcode.check(word, model=model)
            del expected["word"], expected["decoded"]
            assert as_checked(result, position) == expected


def test_check_many_keeps_an_arrays_shape():
    words = np.array([["apple", "C++"], ["", "."], ["Zeus", "x" * 40]])
    result = wordcode.check_many(words)
    flat = wordcode.check_many(words.ravel().tolist())
    for name, array in result.items():
        assert array.shape == (3, 2) and array.ravel().tolist() == flat[name].tolist()
    assert all(array.shape == (0,) for array in wordcode.check_many([]).values())
    with pytest.raises(TypeError, match=r"^item 1: a word is a str or bytes, not int$"):
        wordcode.check_many(["apple", 3])


def test_a_series_gives_a_series_with_its_index_and_name():
    words = pd.Series(WORDS, index=[f"row{n}" for n in range(len(WORDS))], name="names")
    codes = wordcode.encode_many(words)
    assert isinstance(codes, pd.Series) and codes.dtype == np.uint32
    assert codes.index.equals(words.index) and codes.name == "names"
    assert codes.tolist() == wordcode.encode_many(WORDS).tolist()
    texts = wordcode.decode_many(codes, keep_padding=True)
    assert isinstance(texts, pd.Series) and texts.dtype == object
    assert texts.index.equals(words.index) and texts.name == "names"
    assert texts.tolist() == wordcode.decode_many(codes.tolist(), keep_padding=True)


@pytest.mark.parametrize("form", [
    lambda words: pd.Series(words, dtype="string"),
    lambda words: pd.Series(words, dtype="category"),
    lambda words: pd.Series([word.encode() for word in words]),
    lambda words: pd.Series(words, index=range(len(words), 0, -1))[::-1],  # index not in order
], ids=["string", "category", "bytes", "reversed"])
def test_every_series_of_words_codes_alike(form):
    series = form(WORDS)
    expected = [wordcode.encode(word) for word in series]
    assert wordcode.encode_many(series).tolist() == expected
    assert wordcode.check_many(series)["code"].tolist() == expected


@pytest.mark.parametrize("codes", [
    pd.Series([0x305C7C6B, 0], dtype="int64"), pd.Series([0x305C7C6B, 0], dtype="uint32"),
    pd.Series([0x305C7C6B, 0], dtype="Int64"),
], ids=["int64", "uint32", "Int64"])
def test_every_series_of_codes_decodes_alike(codes):
    assert wordcode.decode_many(codes).tolist() == ["apple", ""]


@settings(max_examples=40, deadline=None)
@given(word_lists, st.lists(st.sampled_from([None, float("nan"), pd.NA]), min_size=1),
       st.randoms(use_true_random=False), st.sampled_from([object, "string"]))
def test_missing_words_pass_through_a_series(words, missing, random, dtype):
    items = list(words)
    for gap in missing:
        items.insert(random.randint(0, len(items)), gap)
    is_missing = [not isinstance(item, str) for item in items]
    series = pd.Series(items, index=[f"row{n}" for n in range(len(items))], name="names",
                       dtype=dtype)
    codes = wordcode.encode_many(series)
    assert codes.dtype == "UInt32" and codes.index.equals(series.index) and codes.name == "names"
    assert codes.isna().tolist() == is_missing
    assert codes.dropna().tolist() == wordcode.encode_many(words).tolist()
    texts = wordcode.decode_many(codes)
    assert texts.dtype == object and texts.index.equals(series.index) and texts.name == "names"
    assert [text is None for text in texts] == is_missing
    assert texts.dropna().tolist() == wordcode.decode_many(codes.dropna().tolist())
    checked = pd.DataFrame(wordcode.check_many(series), index=series.index)
    assert checked.isna().all(axis=1).tolist() == is_missing
    assert checked.notna().all(axis=1).tolist() == [not gap for gap in is_missing]
    present = pd.DataFrame(wordcode.check_many(words))
    assert checked.dropna().reset_index(drop=True).astype(present.dtypes).equals(present)


def test_missing_values_keep_the_nullable_dtypes():
    checked = wordcode.check_many(pd.Series(["apple", None]))
    assert {name: str(array.dtype) for name, array in checked.items()} == {
        "code": "UInt32", "fits": "boolean", "exact": "boolean", "empty": "boolean",
        "bits": "Float64"}
    assert wordcode.encode_many(pd.Series([None, np.nan], dtype=object)).isna().all()


def test_training_skips_missing_items_and_counts_them():
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::200]
    expected = wordcode.Model.train(words)
    items = words[:3] + [None] + words[3:10] + [float("nan"), pd.NA] + words[10:]
    counted = (rf"^3 of the Series' {len(items)} items are missing \(None, NaN or pandas.NA\): "
               "skipped, as empty words are$")
    for series in (pd.Series(items, dtype=object), pd.Series(items, dtype="string")):
        with pytest.warns(UserWarning, match=counted):
            assert wordcode.Model.train(series) == expected
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # nothing missing, nothing to say
        assert wordcode.Model.train(pd.Series(words, dtype="category")) == expected
    # Another item that is no word is named by its place, the missing ones counted.
    with pytest.warns(UserWarning, match="^1 of the Series' 3 items is missing"), \
            pytest.raises(TypeError, match=r"^item 2: a word is a str or bytes, not int$"):
        wordcode.Model.train(pd.Series(["apple", None, 3], dtype=object))
    with pytest.warns(UserWarning, match="^2 of the Series' 2 items are missing"), \
            pytest.raises(ValueError, match="^no words to train on"):
        wordcode.Model.train(pd.Series([None, None], dtype=object))
    # Elsewhere a missing item stays what it is everywhere else: no word.
    with pytest.raises(TypeError, match=r"^item 1: a word is a str or bytes, not NoneType$"):
        wordcode.Model.train(["apple", None])
    with pytest.raises(TypeError, match="^a DataFrame holds columns"):
        wordcode.Model.train(pd.DataFrame({"name": words}))


@pytest.mark.parametrize("codes", [
    pd.Series([0x305C7C6B, pd.NA, 0], dtype="Int64"),
    pd.Series([0x305C7C6B, pd.NA, 0], dtype="UInt32"),
    pd.Series([0x305C7C6B, None, 0], dtype=object),
    pd.Series([0x305C7C6B, pd.NA, 0], dtype=object),
], ids=["Int64", "UInt32", "None", "NA"])
def test_missing_codes_decode_to_none(codes):
    assert wordcode.decode_many(codes).tolist() == ["apple", None, ""]


@pytest.mark.parametrize("items, call, message", [
    (pd.Series([None, 3], dtype=object), wordcode.encode_many, r"^item 1: .* not int$"),
    (pd.Series([pd.NA, b"a", 3], dtype=object), wordcode.check_many, r"^item 2: .* not int$"),
    (pd.Series([None, "0"]), wordcode.decode_many, r"^item 1: a code is an int, not str"),
    (["apple", None], wordcode.encode_many, r"^item 1: a word is a str or bytes, not NoneType$"),
    (np.array(["apple", float("nan")], dtype=object), wordcode.check_many,
     r"^item 1: a word is a str or bytes, not float$"),
    (["apple", pd.NA], wordcode.encode_many, r"^item 1: .*NAType$"),
    ([1, pd.NA], wordcode.decode_many, r"^item 1: .*NAType$"),
    (np.array([1, None], dtype=object), wordcode.decode_many, r"^item 1: .*NoneType$"),
    (pd.DataFrame({"name": ["apple"]}), wordcode.encode_many, "^a DataFrame holds columns"),
    (pd.DataFrame({"code": [1]}), wordcode.decode_many, "^a DataFrame holds columns"),
    (pd.DataFrame({"name": ["apple"]}), wordcode.check_many, "^a DataFrame holds columns"),
], ids=["int after None", "int after NA", "text after None", "None in list",
        "NaN in array", "NA word in list", "NA code in list", "None code in array",
        "frame to encode", "frame to decode", "frame to check"])
def test_what_cannot_be_coded(items, call, message):
    with pytest.raises(TypeError, match=message):
        call(items)


def test_a_code_out_of_range_is_named_past_missing_ones():
    with pytest.raises(ValueError, match=r"^item 1: code -2147483649 is outside -2147483648 to"):
        wordcode.decode_many(pd.Series([pd.NA, -2**31 - 1], dtype="Int64"))


def test_the_package_imports_no_pandas():
    program = ("import sys, wordcode; wordcode.encode_many(['a']); wordcode.check_many(['a']); "
               "wordcode.decode_many([0]); print('pandas' in sys.modules)")
    shown = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                           check=True).stdout
    assert shown == "False\n"
