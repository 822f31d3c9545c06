"""Models: the built-in one, files written and read back, and training."""

import os
import stat

import pytest

import wordcode
from conftest import REPO

OLD_MODEL = REPO / "models" / "american-english-0.1.model"


def test_the_built_in_model():
    model = wordcode.Model.builtin()
    assert model is wordcode.Model.builtin()
    assert model.fingerprint == "19094809"
    assert model.trained_on == ["/usr/share/dict/american-english"]
    assert repr(model).startswith("<wordcode.Model 19094809, built in")
    assert wordcode.encode("a", model=model) == wordcode.encode("a") == 0x297CC832


def test_a_model_reads_back_as_it_was_saved(tmp_path):
    old = wordcode.Model.load(OLD_MODEL)
    assert old.fingerprint == "D2177658" and old != wordcode.Model.builtin()
    path = tmp_path / "copy.model"
    old.save(path)
    again = wordcode.Model.load(path)
    assert again == old and hash(again) == hash(old) and again.fingerprint == old.fingerprint
    assert again.trained_on == old.trained_on
    assert wordcode.Model.from_text(path.read_bytes()) == old
    assert wordcode.Model.from_text(path.read_text(), "named") == old
    assert "written by the wordcode Python module" in old.to_text()


def test_save_replaces_in_place(tmp_path):
    target = tmp_path / "model"
    target.write_text("old")
    os.chmod(target, 0o640)
    link = tmp_path / "link"
    link.symlink_to(target)
    wordcode.Model.builtin().save(str(link))
    assert link.is_symlink()
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert wordcode.Model.load(target) == wordcode.Model.builtin()
    assert sorted(os.listdir(tmp_path)) == ["link", "model"]  # no temporary file left


def test_save_takes_the_mode_that_creating_gives(tmp_path, monkeypatch):
    """The umask is read by creating the file, never set: other threads go on creating theirs."""
    old = os.umask(0o027)
    try:
        monkeypatch.setattr(os, "umask", lambda mask: pytest.fail("save set the umask"))
        wordcode.Model.builtin().save(tmp_path / "new.model")
    finally:
        monkeypatch.undo()
        os.umask(old)
    assert stat.S_IMODE((tmp_path / "new.model").stat().st_mode) == 0o640


def test_any_path_names_a_model_file(tmp_path):
    model = wordcode.Model.load(OLD_MODEL)
    for path in (bytes(tmp_path / "bytes.model"), os.fsencode(tmp_path) + b"/\xfe.model",
                 str(tmp_path / "caf\u00e9.model")):
        model.save(path)
        assert wordcode.Model.load(path) == model
    with open(OLD_MODEL, "rb") as file:
        descriptor = os.dup(file.fileno())
    with pytest.raises(TypeError):
        wordcode.Model.load(descriptor)
    os.fstat(descriptor)  # still open: load took no descriptor
    os.close(descriptor)


def test_list_names_that_are_not_utf8_still_show():
    text = wordcode.Model.builtin().to_text().encode().replace(
        b"# trained on: /usr/share/dict/american-english", b"# trained on: caf\xe9.txt")
    model = wordcode.Model.from_text(text)
    assert model.trained_on == ["caf\ufffd.txt"]
    assert "caf\ufffd.txt" in repr(model)


def test_a_trained_model_fits_more_of_its_language():
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::8]
    model = wordcode.Model.train(words, held_out=0.2, name="italiano\n(sample)")
    # As a model file keeps it: a control character becomes "?".
    assert model.trained_on == ["italiano?(sample)"]
    assert wordcode.Model.from_text(model.to_text()).trained_on == model.trained_on
    assert model.fingerprint != wordcode.Model.builtin().fingerprint
    share = {
        which: sum(wordcode.fits(word, model=chosen) for word in words) / len(words)
        for which, chosen in (("built-in", None), ("trained", model))
    }
    assert share["trained"] > share["built-in"] + 0.02
    # The same words in any order, form or number of threads give the same table.
    again = wordcode.Model.train([w.encode() for w in reversed(words)], 0.2, threads=3)
    assert again == model
