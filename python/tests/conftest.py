"""What the tests share: the wordcode binary, which the module must agree with."""

import os
import subprocess
from pathlib import Path

import pytest
from hypothesis import settings

import wordcode

REPO = Path(__file__).resolve().parents[2]

# No example database in the source tree: every run draws anew.
settings.register_profile("wordcode", database=None)
settings.load_profile("wordcode")


@pytest.fixture(scope="session")
def wordcode_binary():
    binary = Path(os.environ.get("WORDCODE_BINARY", REPO / "build" / "bin" / "wordcode"))
    if not binary.is_file():
        pytest.fail(f"no wordcode binary at {binary}: build it, or set WORDCODE_BINARY")
    return binary


@pytest.fixture(scope="session")
def cli(wordcode_binary):
    """Runs wordcode with arguments and lines on standard input; its output lines."""

    def run(*arguments, lines=None, statuses=(0,)):
        stdin = b"".join(line + b"\n" for line in lines) if lines is not None else b""
        result = subprocess.run([str(wordcode_binary), *map(str, arguments)], input=stdin,
                                capture_output=True, check=False)
        assert result.returncode in statuses, result.stderr.decode(errors="replace")
        return result.stdout.decode("utf-8").splitlines()

    run.binary = wordcode_binary
    return run


@pytest.fixture(scope="session")
def trained_model():
    """A model trained on a sample of Italian: one that must travel by its table."""
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::40]
    return wordcode.Model.train(words, held_out=0.2, name="italian sample")
