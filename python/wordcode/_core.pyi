"""Types of the extension module that wordcode's functions come from."""

import os
from typing import Iterable, Optional, SupportsIndex, TypedDict, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

Word = Union[str, bytes]
Words = Union[Iterable[Word], npt.NDArray[np.str_], npt.NDArray[np.bytes_], npt.NDArray[np.object_]]
IntegerCodes = Union[Iterable[SupportsIndex], npt.NDArray[np.integer]]
# A float is a code when it holds a whole number; NaN is none, and decodes to None.
Codes = Union[Iterable[Union[SupportsIndex, float]], npt.NDArray[np.integer],
              npt.NDArray[np.floating]]
Path = Union[str, bytes, os.PathLike]


class Check(TypedDict):
    word: Word
    code: str  # 8 upper-case hexadecimal digits, as wordcode check --json gives it
    fits: bool
    exact: bool
    empty: bool  # nothing to code: a word that is not empty, with an empty key
    decoded: str
    bits: float


class CollisionGroup(TypedDict):
    code: str
    lines: list[Word]  # each distinct word's first spelling, in the order given
    keys: int  # the distinct keys among them


class KeyCollisionGroup(TypedDict):
    code: str
    words: list[Word]  # each key's first spelling, in the order given


class Model:
    @staticmethod
    def builtin() -> "Model": ...
    @staticmethod
    def load(path: Path) -> "Model": ...
    @staticmethod
    def shipped(name: str) -> "Model": ...
    @staticmethod
    def from_text(text: Union[str, bytes], source: Union[str, bytes] = "<text>") -> "Model": ...
    @staticmethod
    def train(words: Words, held_out: float = 0.2, *, threads: Optional[int] = None,
              name: Optional[str] = None) -> "Model": ...
    def save(self, path: Path) -> None: ...
    def to_text(self) -> str: ...
    @property
    def fingerprint(self) -> str: ...
    @property
    def trained_on(self) -> list[str]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __reduce__(self) -> tuple: ...


def encode(word: Word, *, model: Optional[Model] = None) -> int: ...
@overload
def decode(code: SupportsIndex, keep_padding: bool = False, *,
           model: Optional[Model] = None) -> str: ...
@overload
def decode(code: float, keep_padding: bool = False, *,
           model: Optional[Model] = None) -> Optional[str]: ...
def fits(word: Word, *, model: Optional[Model] = None) -> bool: ...
def exact(word: Word, *, model: Optional[Model] = None) -> bool: ...
def check(word: Word, *, model: Optional[Model] = None) -> Check: ...
def encode_many(words: Words, *, model: Optional[Model] = None) -> npt.NDArray[np.uint32]: ...
def check_many(words: Words, *, model: Optional[Model] = None) -> dict[str, npt.NDArray]: ...
@overload
def decode_many(codes: IntegerCodes, keep_padding: bool = False, *,
                model: Optional[Model] = None) -> list[str]: ...
@overload
def decode_many(codes: Codes, keep_padding: bool = False, *,
                model: Optional[Model] = None) -> list[Optional[str]]: ...
def collisions(words: Words, *, ignore_case: bool = False, by_key: bool = False,
               model: Optional[Model] = None) -> list[Union[CollisionGroup, KeyCollisionGroup]]: ...
