"""The package as installed: its metadata, its help texts and the models that ship with it."""

import importlib.metadata
import os
import pydoc
import re
from pathlib import Path

import pytest

import wordcode
from conftest import REPO

MODELS = sorted(path.stem for path in (REPO / "models").glob("*.model"))


def public_callables():
    for name in wordcode.__all__:
        value = getattr(wordcode, name)
        if callable(value) and name != "Model":
            yield name, value
    for name in ("builtin", "load", "shipped", "from_text", "train", "save", "to_text"):
        yield f"Model.{name}", getattr(wordcode.Model, name)


@pytest.mark.parametrize("name, function", list(public_callables()),
                         ids=[name for name, _ in public_callables()])
def test_help_shows_real_types(name, function):
    shown = pydoc.render_doc(function, renderer=pydoc.plaintext)
    assert "handle" not in shown and "PyCapsule" not in shown.split("\n", 3)[-1]
    # The signature, with the type of what comes back.
    short = name.rsplit(".", 1)[-1]
    assert re.search(rf"^ *{short}\(.*\) -> \S", shown, flags=re.MULTILINE), shown


def test_no_help_text_shows_handle():
    for documented in (wordcode, wordcode.Model):
        assert "handle" not in pydoc.render_doc(documented, renderer=pydoc.plaintext)


def test_the_metadata():
    metadata = importlib.metadata.metadata("wordcode")
    cmake = (REPO / "CMakeLists.txt").read_text()
    assert metadata["Version"] == wordcode.__version__
    assert re.search(rf"^project\(wordcode VERSION {re.escape(wordcode.__version__)} ", cmake,
                     flags=re.MULTILINE)
    assert metadata["Summary"].startswith("Packs short words into 32-bit codes")
    assert metadata["License"].strip() == (REPO / "LICENSE").read_text().strip()
    assert "License :: OSI Approved :: MIT License" in metadata.get_all("Classifier")
    # The home page is the repository the package was built from: run-tests.sh
    # builds it from a copy of the repository's sources, and says where.
    built_from = Path(os.environ.get("WORDCODE_BUILT_FROM", REPO)).resolve()
    assert metadata.get_all("Project-URL") == [f"Homepage, {built_from.as_uri()}"]


def test_the_shipped_models_are_the_repositorys():
    assert wordcode.shipped_models() == MODELS
    assert "american-english-0.1" in MODELS and "american-english-0.2" in MODELS
    for name in MODELS:
        shipped = wordcode.Model.shipped(name)
        from_file = wordcode.Model.load(REPO / "models" / f"{name}.model")
        assert shipped == from_file and shipped.fingerprint == from_file.fingerprint
        assert shipped.trained_on == from_file.trained_on
    assert wordcode.Model.shipped("american-english-0.1").fingerprint == "D2177658"


@pytest.mark.parametrize("name", ["american-english-0.1.model", "../models/american-english-0.1",
                                  "", "/etc/passwd", "models/american-english-0.1", "__init__"])
def test_only_a_shipped_name_loads(name):
    with pytest.raises(ValueError, match=r"^no model ships as .*: the shipped ones are "
                                         + re.escape(", ".join(MODELS)) + "$"):
        wordcode.Model.shipped(name)


def test_a_name_is_a_str():
    with pytest.raises(TypeError, match="^name is a str, not bytes$"):
        wordcode.Model.shipped(b"american-english-0.1")
