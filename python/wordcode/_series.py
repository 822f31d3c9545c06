"""pandas Series in and out of the batch functions, without importing pandas.

A Series can only have been made once pandas is imported, so pandas is
looked for in sys.modules: the package works, and imports as fast, without it.

Missing items (None, NaN, pandas.NA) pass through: they are coded as a
stand-in that keeps every other item at its position (so an error still
names the right one), and the stand-in's results are masked as missing.
"""

import sys
import warnings

import numpy

# What a missing word or code is coded as before its result is masked.
WORD_STAND_IN = ""
CODE_STAND_IN = 0


def _pandas():
    return sys.modules.get("pandas")


def is_series(value):
    pandas = _pandas()
    return pandas is not None and isinstance(value, pandas.Series)


def refuse_frame(value):
    """A DataFrame iterates over its column names, which are no words to code."""
    pandas = _pandas()
    if pandas is not None and isinstance(value, pandas.DataFrame):
        raise TypeError("a DataFrame holds columns, not words: pass one column, frame['name']")


def missing_of(series):
    """Where the Series' items are missing, as a bool array; None when none is."""
    missing = series.isna().to_numpy()
    return missing if missing.any() else None


def values_of(series):
    """The Series' items as a numpy array, with nothing copied when it need not be.

    A Series of str (dtype object or string) gives an object array, of
    integers an integer array.
    """
    return series.to_numpy()


def words_filled(series):
    """The Series' words as an object array, the stand-in where one is missing."""
    return series.to_numpy(dtype=object, na_value=WORD_STAND_IN)


def codes_filled(series):
    """The Series' codes, the stand-in where one is missing.

    A Series of floats (NaN where a merge found no code) or a nullable
    integer one gives an array of its numpy dtype; any other an object
    array, whose items are checked one by one.
    """
    dtype = getattr(series.dtype, "numpy_dtype", series.dtype)
    if not isinstance(dtype, numpy.dtype) or dtype.kind not in "iuf":
        dtype = object
    return series.to_numpy(dtype=dtype, na_value=CODE_STAND_IN)


def training_words(words):
    """Model.train's words: a Series as its values, a missing item as an empty word.

    Training skips an empty word as it skips an empty line of a list, so the
    model is the one the other words give, and an error still names an
    item by its place; a warning says how many were missing.
    """
    refuse_frame(words)
    if not is_series(words):
        return words
    missing = missing_of(words)
    if missing is None:
        return values_of(words)
    count = int(missing.sum())
    # stacklevel 2: the caller of Model.train, whose frame is the next Python one.
    verb = "is" if count == 1 else "are"
    warnings.warn(f"{count} of the Series' {len(words)} items {verb} missing (None, NaN or "
                  f"pandas.NA): skipped, as empty words are", UserWarning, stacklevel=2)
    return words_filled(words)


def like(series, values, dtype):
    """A Series of values with the index and name of series."""
    return _pandas().Series(values, index=series.index, name=series.name, dtype=dtype)


def codes_like(series, codes, missing):
    """A Series of uint32 codes, nullable UInt32 with <NA> where missing is set."""
    if missing is None:
        return like(series, codes, "uint32")
    return like(series, _pandas().arrays.IntegerArray(codes, missing), None)


def texts_like(series, texts, missing):
    """A Series of str (dtype object), None where missing is set."""
    if missing is not None:
        for position in numpy.flatnonzero(missing):
            texts[position] = None
    return like(series, texts, object)


def checked_masked(checked, missing):
    """check_many's arrays as pandas' nullable arrays, <NA> where missing is set."""
    if missing is None:
        return checked
    arrays = _pandas().arrays
    nullable = {"u": arrays.IntegerArray, "b": arrays.BooleanArray, "f": arrays.FloatingArray}
    return {name: nullable[array.dtype.kind](array, missing.copy())
            for name, array in checked.items()}
