"""pandas Series in and out of the batch functions, without importing pandas.

A Series can only have been made once pandas is imported, so pandas is
looked for in sys.modules: the package works, and imports as fast, without it.
"""

import sys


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


def values_of(series):
    """The Series' items as a numpy array, missing ones (None, NaN, pandas.NA) as they are.

    A Series of str (dtype object or string) gives an object array, of
    integers an integer array, with nothing copied when it need not be.
    """
    return series.to_numpy()


def like(series, values, dtype):
    """A Series of values with the index and name of series."""
    return _pandas().Series(values, index=series.index, name=series.name, dtype=dtype)
