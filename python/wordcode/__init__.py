"""wordcode: packs short words into 32-bit codes and gets them back.

A str is coded as its UTF-8 bytes and a bytes object as it is, exactly as
the wordcode command codes a line. Every function takes model=, a
wordcode.Model; without it the built-in model codes.
"""

from typing import Dict, Iterable, List, Optional, SupportsIndex, Union, overload

import numpy

from . import _core, _series
from ._core import (
    Model,
    __version__,
    check,
    collisions,
    decode,
    encode,
    exact,
    fits,
)
from ._shipped import shipped_models

__all__ = [
    "Model",
    "__version__",
    "check",
    "check_many",
    "collisions",
    "decode",
    "decode_many",
    "encode",
    "encode_many",
    "exact",
    "fits",
    "shipped_models",
]


# What the batch functions take and give, for help() and type checkers; a
# pandas Series is named in their docstrings, since pandas need not be there.
Words = Union[Iterable[Union[str, bytes]], numpy.ndarray]
IntegerCodes = Iterable[SupportsIndex]
# A float is a code when it holds a whole number; NaN is none, and decodes to None.
Codes = Union[Iterable[Union[SupportsIndex, float]], numpy.ndarray]


def encode_many(words: Words, *, model: Optional[Model] = None) -> numpy.ndarray:
    """The codes of many words, as encode gives them, on the batch coder.

    words: any sequence or iterable of str or bytes, a numpy array of dtype
    U, S or object, or a pandas Series of str or bytes. Gives a numpy array
    of uint32, of the words' shape when they come as a numpy array; for a
    Series, a Series of uint32 with its index and name, or of pandas'
    nullable UInt32 with <NA> where an item is missing (None, NaN,
    pandas.NA). Elsewhere a missing item is a TypeError.
    """
    _series.refuse_frame(words)
    if _series.is_series(words):
        missing = _series.missing_of(words)
        values = _series.values_of(words) if missing is None else _series.words_filled(words)
        return _series.codes_like(words, _core.encode_many(values, model=model), missing)
    return _core.encode_many(words, model=model)


@overload
def decode_many(codes: IntegerCodes, keep_padding: bool = False, *,
                model: Optional[Model] = None) -> List[str]: ...


@overload
def decode_many(codes: Codes, keep_padding: bool = False, *,
                model: Optional[Model] = None) -> List[Optional[str]]: ...


def decode_many(codes: Codes, keep_padding: bool = False, *,
                model: Optional[Model] = None) -> List[Optional[str]]:
    """The texts of many codes, as decode gives them, on the batch coder.

    codes: any sequence or iterable of integers from -2147483648 to
    4294967295 (a negative code stands for its value plus 2^32, as a signed
    32-bit column holds it) or of floats that hold such whole numbers, a
    numpy array of any integer dtype or of float16, float32 or float64, or
    a pandas Series of them. Gives a list of str, None for a NaN; for a
    Series, a Series of str (dtype object) with its index and name, and
    None where a code is missing (<NA> in a nullable Series, None or NaN).
    """
    _series.refuse_frame(codes)
    if _series.is_series(codes):
        missing = _series.missing_of(codes)
        values = _series.values_of(codes) if missing is None else _series.codes_filled(codes)
        texts = _core.decode_many(values, keep_padding, model=model)
        return _series.texts_like(codes, texts, missing)
    return _core.decode_many(codes, keep_padding, model=model)


def check_many(words: Words, *, model: Optional[Model] = None) -> Dict[str, numpy.ndarray]:
    """check's figures for many words: a dict of numpy arrays, one item each per word.

    Keys: code (uint32), fits, exact and empty (bool), bits (float64), each
    item exactly what check gives for the word; the arrays have the words'
    shape when they come as a numpy array. Words as for encode_many; a
    Series gives plain arrays too, in its order (pandas.DataFrame(result,
    index=series.index) makes a frame of them); when one of its items is
    missing, pandas' nullable arrays (UInt32, boolean, Float64) instead,
    <NA> in every one at that item.
    """
    _series.refuse_frame(words)
    if _series.is_series(words):
        missing = _series.missing_of(words)
        values = _series.values_of(words) if missing is None else _series.words_filled(words)
        return _series.checked_masked(_core.check_many(values, model=model), missing)
    return _core.check_many(words, model=model)
