"""Models: the built-in one, files written and read back, and training."""

import os
import stat

import wordcode
from conftest import REPO

OLD_MODEL = REPO / "models" / "american-english-0.1.model"


def test_the_built_in_model():
    model = wordcode.Model.builtin()
    assert model is wordcode.Model.builtin()
    assert model.fingerprint == "28C17273"
    assert model.trained_on == ["/usr/share/dict/american-english"]
    assert repr(model).startswith("<wordcode.Model 28C17273, built in")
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


def test_a_trained_model_fits_more_of_its_language():
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::8]
    model = wordcode.Model.train(words, held_out=0.2, name="italiano")
    assert model.trained_on == ["italiano"]
    assert model.fingerprint != wordcode.Model.builtin().fingerprint
    share = {
        which: sum(wordcode.fits(word, model=chosen) for word in words) / len(words)
        for which, chosen in (("built-in", None), ("trained", model))
    }
    assert share["trained"] > share["built-in"] + 0.02
    # The same words in any order, form or number of threads give the same table.
    again = wordcode.Model.train([w.encode() for w in reversed(words)], 0.2, threads=3)
    assert again == model
