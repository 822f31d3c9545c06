"""Models: the built-in one, files written and read back, and training."""

import os
import stat
import subprocess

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


NOBODY = 65534


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root, to plant a link as another user")
def test_save_follows_no_link_another_user_planted(tmp_path):
    """In a sticky world-writable folder, as the kernel's fs.protected_symlinks has it."""
    victim = tmp_path / "victim.model"
    victim.write_text("old")
    shared = tmp_path / "shared"
    shared.mkdir()
    os.chmod(shared, 0o1777)
    # ln runs in the folder, so nobody needs no way into those above it.
    subprocess.run(["ln", "-s", str(victim), "evil.model"], cwd=shared, user=NOBODY,
                   group=NOBODY, check=True)
    link = shared / "evil.model"
    for path in (link, shared / "evil.model" / ".." / "evil.model", bytes(link)):
        with pytest.raises(PermissionError) as raised:
            wordcode.Model.builtin().save(path)
        assert raised.value.filename == os.fsdecode(path)
        assert raised.value.strerror == (
            f"not following the symbolic link {link}: it is in a sticky world-writable "
            "directory and belongs neither to that directory's owner nor to this user")
    assert victim.read_text() == "old"
    assert os.listdir(shared) == ["evil.model"]
    # One's own link there is followed, as before.
    (shared / "mine.model").symlink_to(victim)
    wordcode.Model.builtin().save(shared / "mine.model")
    assert wordcode.Model.load(victim) == wordcode.Model.builtin()
    assert sorted(os.listdir(shared)) == ["evil.model", "mine.model"]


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
