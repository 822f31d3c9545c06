"""The model files that ship with the package, found by name."""

import importlib.resources
from typing import List

SUFFIX = ".model"


def _folder():
    return importlib.resources.files("wordcode") / "models"


def shipped_models() -> List[str]:
    """The names of the model files that ship with the package, sorted.

    Each loads with wordcode.Model.shipped(name): the tables of earlier
    versions (american-english-0.1, ...), whose codes they still decode.
    """
    folder = _folder()
    if not folder.is_dir():
        return []
    return sorted(entry.name[:-len(SUFFIX)] for entry in folder.iterdir()
                  if entry.name.endswith(SUFFIX) and entry.is_file())


def shipped_path(name: str) -> str:
    """The path of the shipped model file of that name; ValueError for any other name.

    A name is looked up among the shipped ones, never joined to a path, so
    no name reaches a file outside the package.
    """
    if not isinstance(name, str):
        raise TypeError(f"name is a str, not {type(name).__name__}")
    names = shipped_models()
    if name not in names:
        raise ValueError(f"no model ships as {name!r}: the shipped ones are "
                         + (", ".join(names) or "none"))
    return str(_folder() / (name + SUFFIX))
