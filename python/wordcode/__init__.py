"""wordcode: packs short words into 32-bit codes and gets them back.

A str is coded as its UTF-8 bytes and a bytes object as it is, exactly as
the wordcode command codes a line. Every function takes model=, a
wordcode.Model; without it the built-in model codes.
"""

from ._core import (
    Model,
    __version__,
    check,
    collisions,
    decode,
    decode_many,
    encode,
    encode_many,
    exact,
    fits,
)

__all__ = [
    "Model",
    "__version__",
    "check",
    "collisions",
    "decode",
    "decode_many",
    "encode",
    "encode_many",
    "exact",
    "fits",
]
