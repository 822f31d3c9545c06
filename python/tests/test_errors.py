"""Bad items, codes, models and files are refused with what and where, never coded."""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import wordcode
from conftest import REPO

OLD_MODEL = REPO / "models" / "american-english-0.1.model"


class Other:
    pass


class FailingIndex:
    def __index__(self):
        raise ZeroDivisionError("its own fault")


@pytest.mark.parametrize("call, error, message", [
    (lambda: wordcode.encode("ab\0c"), ValueError, "the word holds a NUL at byte 2"),
    (lambda: wordcode.encode(b"\0"), ValueError, "holds a NUL at byte 0"),
    (lambda: wordcode.encode(3), TypeError, "a word is a str or bytes, not int"),
    (lambda: wordcode.encode(bytearray(b"a")), TypeError, "not bytearray"),
    (lambda: wordcode.fits(None), TypeError, "not NoneType"),
    (lambda: wordcode.check("\ud800"), ValueError, "no UTF-8 form (it holds a lone surrogate)"),
    (lambda: wordcode.exact(b"a\0"), ValueError, "NUL at byte 1"),
    (lambda: wordcode.encode_many(["a", "b", 7]), TypeError, "item 2: a word is a str or bytes"),
    (lambda: wordcode.encode_many(["a", "b\0"]), ValueError, "item 1: the word holds a NUL"),
    (lambda: wordcode.encode_many(("a", "\udcff")), ValueError, "item 1: the word has no UTF-8"),
    (lambda: wordcode.encode_many(np.array(["ok", "a\0b"])), ValueError, "item 1: the word holds"),
    (lambda: wordcode.encode_many(np.array([b"ok", b"a\0b"])), ValueError, "item 1: the word"),
    (lambda: wordcode.encode_many(np.array(["a", Other()], dtype=object)), TypeError,
     "item 1: a word is a str or bytes, not Other"),
    (lambda: wordcode.encode_many(np.array([1, 2])), TypeError, "dtype int64 holds no words"),
    (lambda: wordcode.encode_many("apple"), TypeError, "not a single str or bytes"),
    (lambda: wordcode.encode_many(5), TypeError, "sequence or iterable of str or bytes"),
    (lambda: wordcode.collisions(["a"], ignore_case=True, by_key=True), ValueError,
     "ignore_case and by_key exclude each other"),
    (lambda: wordcode.collisions(["a"], by_key="yes"), TypeError, "by_key"),
    (lambda: wordcode.collisions(["a", "x" * 4097]), ValueError,
     "item 1: the word is longer than 4096 bytes"),
    (lambda: wordcode.decode(-2**31 - 1), ValueError,
     "code -2147483649 is outside -2147483648 to 4294967295"),
    (lambda: wordcode.decode(2**32), ValueError, "code 4294967296 is outside"),
    (lambda: wordcode.decode(2**80), ValueError, "is outside"),
    (lambda: wordcode.decode(1.5), TypeError, "a float is a code only when it holds a whole"),
    (lambda: wordcode.decode("297CC832"), TypeError, "int(text, 16)"),
    (lambda: wordcode.decode(True), TypeError, "not bool"),
    (lambda: wordcode.decode_many([0, 1, -2**31 - 5]), ValueError,
     "item 2: code -2147483653 is outside"),
    (lambda: wordcode.decode_many([0, 2**32]), ValueError, "item 1: code 4294967296"),
    (lambda: wordcode.decode_many(np.array([0, -2**31 - 1])), ValueError,
     "item 1: code -2147483649 "),
    (lambda: wordcode.decode_many(np.array([-2**63], dtype=">i8")), ValueError,
     "item 0: code -9223372036854775808 "),
    (lambda: wordcode.decode_many(np.array([2**32], dtype=np.uint64)), ValueError, "item 0"),
    (lambda: wordcode.decode_many([0, 1.5]), TypeError, "item 1: a float is a code only when"),
    (lambda: wordcode.decode_many([0, 1, FailingIndex()]), TypeError,
     "item 2: no code: its __index__ failed"),
    (lambda: wordcode.decode(np.True_), TypeError, "not numpy.bool_"),
    (lambda: wordcode.decode_many([1, np.False_]), TypeError, "item 1: a code is an int, not numpy"),
    (lambda: wordcode.decode_many(np.ma.array([1, 2, 3], mask=[0, 0, 1])), ValueError,
     "item 2: masked, with no value to code"),
    (lambda: wordcode.encode_many(np.ma.array(["a", "b"], mask=[0, 1])), ValueError,
     "item 1: masked"),
    (lambda: wordcode.encode_many(np.ma.array(["a", 1], dtype=object, mask=[0, 1])), ValueError,
     "item 1: masked"),
    (lambda: wordcode.decode_many(np.array([1.0 + 0j])), TypeError,
     "dtype complex128 holds no codes"),
    (lambda: wordcode.decode_many(np.array([True])), TypeError, "dtype bool holds no codes"),
    (lambda: wordcode.decode_many(7), TypeError, "not a single int"),
    (lambda: wordcode.decode_many("7"), TypeError, "not a str (for hexadecimal text"),
    (lambda: wordcode.decode_many(b"\x01\x02"), TypeError, "not bytes (for codes in binary"),
    (lambda: wordcode.decode_many(bytearray(b"\x01")), TypeError, "not bytearray"),
    (lambda: wordcode.decode_many(memoryview(b"\x01")), TypeError, "not memoryview"),
    (lambda: wordcode.encode("a", model="built-in"), TypeError, "model is a wordcode.Model, not str"),
    (lambda: wordcode.decode(1, "yes"), TypeError, "keep_padding is a bool, not str"),
    (lambda: wordcode.decode_many(np.array(5)), TypeError, "not a single int (a 0-d array)"),
    (lambda: wordcode.Model(), TypeError, "comes from Model.builtin()"),
    (lambda: wordcode.Model.__new__(wordcode.Model), TypeError, "not safe"),
    (lambda: wordcode.Model.train(["a"], held_out="0.2"), TypeError, "held_out is a fraction"),
    (lambda: wordcode.Model.train(["a"], threads=True), TypeError, "threads is an int, not bool"),
    (lambda: wordcode.Model.train(["a"], threads=2**70), ValueError, "from 1 to 1024"),
    (lambda: wordcode.Model.train(["a"], name=b"list"), TypeError, "name is a str, not bytes"),
    (lambda: wordcode.Model.train(["a"], held_out=0.155), ValueError, "whole percent"),
    (lambda: wordcode.Model.train(["a"], held_out=0.95), ValueError, "from 0 to 0.9"),
    (lambda: wordcode.Model.train(["a"], held_out=-0.1), ValueError, "from 0 to 0.9"),
    (lambda: wordcode.Model.train(["a"], threads=0), ValueError, "threads is a number from 1"),
    (lambda: wordcode.Model.train(["", "it's"]), ValueError, "no words to train on"),
    (lambda: wordcode.Model.train(["ok", b"a\0"]), ValueError, "item 1: the word holds a NUL"),
    (lambda: wordcode.Model.train(["hello"], held_out=0.9), ValueError, "is held out"),
    (lambda: wordcode.Model.from_text(""), ValueError, "<text>: empty"),
    (lambda: wordcode.Model.from_text("wordcode-model 2\n", "mine"), ValueError,
     "mine:1: not a version of the model file"),
    (lambda: wordcode.Model.from_text(b"x" * (2**20 + 1)), ValueError,
     "too large for a model file (over 1 MiB)"),
    (lambda: wordcode.Model.from_text("wordcode-model 1\n\ud800\n"), ValueError,
     "<text>:2: row 0 (the space)"),
    (lambda: wordcode.Model.from_text(5), TypeError, "text is a str or bytes, not int"),
    (lambda: wordcode.Model.load(0), TypeError, "not int"),
], ids=lambda value: value if isinstance(value, str) else None)
def test_refused(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_a_wrong_argument_is_named_briefly():
    """The message says which argument is wrong, without every word of the batch."""
    words = [f"word{number}" for number in range(100_000)]
    for call in (lambda: wordcode.encode_many(words, model="x"),
                 lambda: wordcode.collisions(words, model=wordcode.Model),
                 lambda: wordcode.decode_many(range(100_000), keep_padding="no"),
                 lambda: wordcode.Model.train(words, threads="2")):
        with pytest.raises(TypeError) as raised:
            call()
        assert len(str(raised.value)) < 100


def test_an_interrupt_in_an_item_is_no_fault_of_the_item():
    class Interrupting:
        def __index__(self):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        wordcode.decode_many([1, Interrupting()])


def test_threads_in_a_batch_at_exit_end_quietly():
    """Python ends daemon threads as they take the lock back: no abort at exit."""
    script = ("import threading, time, wordcode\n"
              "words = ['w%d' % i for i in range(300_000)]\n"
              "def loop(call):\n"
              "    while True: call()\n"
              "for call in (lambda: wordcode.encode_many(words),\n"
              "             lambda: wordcode.decode_many(range(300_000)),\n"
              "             lambda: wordcode.collisions(words)):\n"
              "    threading.Thread(target=loop, args=(call,), daemon=True).start()\n"
              "time.sleep(0.5)\n")
    for _ in range(3):
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, check=False)
        assert (result.returncode, result.stderr) == (0, b"")


def test_training_goes_on_when_threads_cannot_start():
    """A limit on processes lets no thread start: a warning, the same table, no abort."""
    words = ["apple", "pear", "plum", "fig", "kiwi", "lime", "peach", "grape"]
    script = ("import resource, warnings, wordcode\n"
              "resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))\n"
              "with warnings.catch_warnings(record=True) as caught:\n"
              "    warnings.simplefilter('always')\n"
              f"    model = wordcode.Model.train({words!r}, held_out=0, threads=4)\n"
              "print(model.fingerprint)\n"
              "print([(w.category.__name__, str(w.message)) for w in caught])\n")
    if os.geteuid() != 0:
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, check=False,
                                cwd="/")
    else:
        # Root is not held to the limit: the script runs as nobody then, with
        # the interpreter itself (not the virtual environment's link to it)
        # and a copy of the module in a directory of their own in /tmp, since
        # the build tree and TMPDIR may sit where nobody cannot enter.
        reachable = tempfile.mkdtemp(prefix="wordcode-nobody-", dir="/tmp")
        try:
            module = os.path.join(reachable, "wordcode")
            shutil.copytree(os.path.dirname(wordcode.__file__), module)
            for directory, _, files in os.walk(reachable):
                os.chmod(directory, 0o755)
                for name in files:
                    os.chmod(os.path.join(directory, name), 0o644)
            result = subprocess.run([os.path.realpath(sys.executable), "-c", script],
                                    capture_output=True, check=False, user=65534, cwd="/",
                                    env=dict(os.environ, PYTHONPATH=reachable))
        finally:
            shutil.rmtree(reachable)
    assert result.returncode == 0, result.stderr
    fingerprint, caught = result.stdout.decode().splitlines()
    assert fingerprint == wordcode.Model.train(words, held_out=0, threads=1).fingerprint
    assert caught == str([("RuntimeWarning", "only 1 of 4 threads could start (Resource "
                                             "temporarily unavailable); trained on 1")])


def test_a_failing_index_leaves_the_batch_sound():
    """An item's __index__ that empties the list cannot pull the items from under the loop."""
    codes = []

    class Emptying:
        def __index__(self):
            codes.clear()
            return 1

    codes[:] = [Emptying()] + [10**6 + i for i in range(1000)]
    expected = [wordcode.decode(1)] + [wordcode.decode(10**6 + i) for i in range(1000)]
    assert wordcode.decode_many(codes) == expected


def test_a_bad_model_file_is_named_as_wordcode_names_it(cli, tmp_path):
    folder = tmp_path / "sp ace"
    folder.mkdir()
    for name in ("b:ad.model", "plain.model"):
        path = folder / name
        path.write_text("wordcode-model 1\n")
        cli_message = subprocess.run([str(cli.binary), "model", path], capture_output=True,
                                     check=False).stderr.decode()
        with pytest.raises(ValueError) as raised:
            wordcode.Model.load(path)
        assert cli_message == f"wordcode: {raised.value}\n"


def test_a_bad_model_file_names_its_line(tmp_path):
    lines = OLD_MODEL.read_text().splitlines()
    row = next(i for i, line in enumerate(lines) if line.startswith("_:"))
    lines[row + 3] = lines[row + 3].replace(":", "=", 1)
    path = tmp_path / "broken.model"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match=rf"^{path}:{row + 4}: row 3 "):
        wordcode.Model.load(path)
    large = tmp_path / "large.model"
    large.write_bytes(b"#" * (2**20 + 10))
    with pytest.raises(ValueError, match="over 1 MiB"):
        wordcode.Model.load(str(large))


@pytest.mark.parametrize("path, error", [
    ("missing.model", FileNotFoundError), (".", IsADirectoryError),
])
def test_an_unreadable_model_file_is_an_os_error(tmp_path, path, error):
    with pytest.raises(error):
        wordcode.Model.load(tmp_path / path)


def test_a_failed_save_leaves_nothing(tmp_path, monkeypatch):
    missing = tmp_path / "no such folder" / "x.model"
    with pytest.raises(FileNotFoundError) as raised:
        wordcode.Model.builtin().save(missing)
    assert raised.value.filename == str(missing)
    monkeypatch.chdir(tmp_path)
    (tmp_path / "kept").write_text("old")
    (tmp_path / "taken").mkdir()
    os.symlink("taken", "link")
    for path, error in (("kept/", NotADirectoryError), ("new/", FileNotFoundError),
                        ("", FileNotFoundError), ("link", IsADirectoryError)):
        with pytest.raises(error) as raised:
            wordcode.Model.builtin().save(path)
        assert raised.value.filename == path
    with pytest.raises(IsADirectoryError):
        wordcode.Model.builtin().save(tmp_path / "taken")
    assert sorted(os.listdir(tmp_path)) == ["kept", "link", "taken"]
    assert (tmp_path / "kept").read_text() == "old"
    assert os.listdir(tmp_path / "taken") == []
