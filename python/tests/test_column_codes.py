"""Codes as database columns and merges hand them over: signed 32-bit, and floats with NaN."""

import math

import numpy as np
import pandas as pd
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import wordcode
from strategies import code_lists, codes

FIRST, LAST = -2**31, 2**32 - 1


def signed(code):
    """The code as a signed 32-bit column (PostgreSQL's integer) holds it."""
    return code - 2**32 if code >= 2**31 else code


@settings(max_examples=200, deadline=None)
@given(codes)
def test_every_form_of_a_code_decodes_as_its_unsigned_form(code):
    expected = wordcode.decode(code)
    forms = [signed(code), np.int32(signed(code)), np.int64(signed(code)), np.uint32(code),
             float(code), float(signed(code)), np.float64(signed(code))]
    for form in forms:
        assert wordcode.decode(form) == expected, repr(form)
        assert wordcode.decode(form, keep_padding=True) == wordcode.decode(code, True)
    # A float32 holds a code only to 24 bits: whatever whole number it holds is the code.
    narrow = np.float32(code)
    if int(narrow) <= LAST:
        assert wordcode.decode(narrow) == wordcode.decode(int(narrow))
    else:  # 2^32, rounded up from near it
        with pytest.raises(TypeError, match=r"not 4294967296\.0$"):
            wordcode.decode(narrow)


@settings(max_examples=100, deadline=None)
@given(code_lists, st.lists(st.integers(min_value=0, max_value=60), max_size=5))
def test_every_form_of_a_batch_decodes_as_its_unsigned_form(code_list, gaps):
    expected = wordcode.decode_many(code_list)
    unsigned = np.array(code_list, dtype=np.uint32)
    forms = [[signed(code) for code in code_list], unsigned.view(np.int32),
             unsigned.view(np.int32).astype(">i8"), unsigned.astype(np.uint64),
             unsigned.astype(np.float64), unsigned.view(np.int32).astype(">f8"),
             [float(code) for code in code_list], np.array(code_list, dtype=object),
             pd.Series(unsigned.view(np.int32)), pd.Series(unsigned.astype(np.float64)),
             pd.Series(unsigned.view(np.int32), dtype="Int32")]
    for form in forms:
        texts = wordcode.decode_many(form)
        assert list(texts) == expected, type(form)
    # NaN where a merge found no code: None there, the others' texts elsewhere.
    with_gaps = [float(code) for code in code_list]
    for gap in gaps:
        with_gaps.insert(min(gap, len(with_gaps)), math.nan)
    is_gap = [math.isnan(code) for code in with_gaps]
    for form in (with_gaps, np.array(with_gaps), np.array(with_gaps, dtype=object),
                 pd.Series(with_gaps), pd.Series(with_gaps, dtype="Float64")):
        texts = list(wordcode.decode_many(form))
        assert [text is None for text in texts] == is_gap
        assert [text for text in texts if text is not None] == expected


def test_a_merge_gives_none_where_it_found_no_code():
    names = pd.DataFrame({"id": [1, 2, 3], "name": ["apple", "Zeus", "pear"]})
    coded = names.assign(code=wordcode.encode_many(names["name"]).astype("int64"))
    merged = pd.DataFrame({"id": [3, 9, 1]}).merge(coded[["id", "code"]], on="id", how="left")
    assert merged["code"].dtype == np.float64 and merged["code"].isna().tolist() == [
        False, True, False]
    texts = wordcode.decode_many(merged["code"])
    assert texts.index.equals(merged.index) and texts.name == "code"
    assert texts.tolist() == ["pear", None, "apple"]
    assert wordcode.decode(math.nan) is None and wordcode.decode(np.float32("nan")) is None
    assert wordcode.decode(np.float16(3.0)) == wordcode.decode(3)
    assert wordcode.decode_many(np.array([3.0, np.nan], dtype=np.float16)) == [
        wordcode.decode(3), None]


def test_the_ends_of_the_range():
    assert wordcode.decode(FIRST) == wordcode.decode(2**31)
    assert wordcode.decode(-1) == wordcode.decode(LAST)
    assert wordcode.decode(-0.0) == wordcode.decode(0)
    assert wordcode.decode_many(np.array([FIRST, -1, LAST], dtype=np.int64)) == [
        wordcode.decode(2**31), wordcode.decode(LAST), wordcode.decode(LAST)]
    assert wordcode.decode_many(np.array([FIRST, LAST], dtype=np.float64)) == [
        wordcode.decode(2**31), wordcode.decode(LAST)]
    assert wordcode.decode_many(np.array([-128, -1], dtype=np.int8)) == [
        wordcode.decode(2**32 - 128), wordcode.decode(LAST)]


# A float that holds no whole number in range stays the TypeError every float was.
NOT_A_WHOLE_CODE = "a float is a code only when it holds a whole number from -2147483648 to 4294967295"


@pytest.mark.parametrize("codes_given, error, message", [
    ([0, FIRST - 1], ValueError, "item 1: code -2147483649 is outside -2147483648 to 4294967295"),
    ([LAST + 1], ValueError, "item 0: code 4294967296 is outside"),
    (np.array([0, 0, FIRST - 1], dtype=np.int64), ValueError, "item 2: code -2147483649 "),
    (np.array([LAST + 1], dtype=">u8"), ValueError, "item 0: code 4294967296 "),
    (pd.Series([pd.NA, FIRST - 1], dtype="Int64"), ValueError, "item 1: code -2147483649 "),
    ([0, 1.5], TypeError, f"item 1: {NOT_A_WHOLE_CODE} \\(or NaN, for none\\), not 1.5$"),
    (np.array([0.0, 2.0**32]), TypeError, f"item 1: {NOT_A_WHOLE_CODE} .*, not 4294967296.0"),
    (np.array([FIRST - 1.0]), TypeError, "item 0: .*, not -2147483649.0"),
    (np.array([1, math.inf], dtype=np.float32), TypeError, "item 1: .*, not inf"),
    ([-math.inf], TypeError, "item 0: .*, not -inf"),
    (np.array([0.25], dtype=">f8"), TypeError, "item 0: .*, not 0.25"),
    (pd.Series([1.0, math.nan, 2.5]), TypeError, "item 2: .*, not 2.5"),
    ([np.float32(0.5)], TypeError, "item 0: .*, not 0.5"),
    ([np.longdouble(1)], TypeError, "item 0: a code is an int, not numpy.(float128|longdouble)"),
    (np.array([1j]), TypeError, "dtype complex128 holds no codes"),
], ids=["below", "above", "int64 below", "uint64 above", "Int64 past a gap", "fraction",
        "float above", "float below", "inf", "-inf", "big-endian fraction",
        "fraction past NaN", "float32 fraction", "longdouble", "complex"])
def test_what_is_no_code(codes_given, error, message):
    with pytest.raises(error, match=message):
        wordcode.decode_many(codes_given)


@pytest.mark.parametrize("code, error, message", [
    (FIRST - 1, ValueError, "^code -2147483649 is outside"),
    (LAST + 1, ValueError, "^code 4294967296 is outside"),
    (0.5, TypeError, f"^{NOT_A_WHOLE_CODE} .*, not 0.5$"),
    (np.float64(2.0**40), TypeError, "not 1099511627776.0$"),
    (None, TypeError, "^a code is an int, not NoneType$"),
    (pd.NA, TypeError, "^a code is an int, not NAType$"),
])
def test_what_is_no_single_code(code, error, message):
    with pytest.raises(error, match=message):
        wordcode.decode(code)
