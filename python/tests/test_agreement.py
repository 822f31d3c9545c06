"""The module gives what the wordcode binary gives, word for word and code for code."""

import json

import numpy as np
import pytest
from hypothesis import given, settings

import wordcode
from conftest import REPO
from strategies import as_hex_lines, as_lines, code_lists, word_lists

OLD_MODEL = REPO / "models" / "american-english-0.1.model"
AGREEMENT = settings(max_examples=40, deadline=None)


@pytest.fixture(scope="module", params=["built-in", "0.1", "trained"])
def model_case(request, tmp_path_factory):
    """A model, and the --model arguments that give the binary the same one."""
    if request.param == "built-in":
        return None, []
    if request.param == "0.1":
        return wordcode.Model.load(OLD_MODEL), ["--model", OLD_MODEL]
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::40]
    model = wordcode.Model.train(words, held_out=0.2, name="italian sample")
    path = tmp_path_factory.mktemp("model") / "italian.model"
    model.save(path)
    return model, ["--model", path]


@AGREEMENT
@given(word_lists)
def test_codes_agree(cli, model_case, words):
    model, model_arguments = model_case
    expected = [int(line, 16) for line in cli("encode", *model_arguments, lines=as_lines(words))]
    assert wordcode.encode_many(words, model=model).tolist() == expected
    assert [wordcode.encode(word, model=model) for word in words] == expected
    as_bytes = [word.encode("utf-8") for word in words]
    assert wordcode.encode_many(as_bytes, model=model).tolist() == expected


@AGREEMENT
@given(word_lists)
def test_check_agrees(cli, model_case, words):
    model, model_arguments = model_case
    lines = cli("check", "--json", *model_arguments, lines=as_lines(words), statuses=(0, 1))
    expected = [json.loads(line) for line in lines]
    assert [wordcode.check(word, model=model) for word in words] == expected
    assert [wordcode.fits(word, model=model) for word in words] == [e["fits"] for e in expected]
    assert [wordcode.exact(word, model=model) for word in words] == [e["exact"] for e in expected]


@AGREEMENT
@given(code_lists)
def test_texts_agree(cli, model_case, codes):
    model, model_arguments = model_case
    for keep in (False, True):
        flags = ["--keep-padding"] if keep else []
        expected = cli("decode", *flags, *model_arguments, lines=as_hex_lines(codes))
        assert wordcode.decode_many(codes, keep, model=model) == expected
        assert [wordcode.decode(code, keep, model=model) for code in codes] == expected
        as_array = np.array(codes, dtype=np.uint32)
        assert wordcode.decode_many(as_array, keep_padding=keep, model=model) == expected


# What makes two words one item: the binary's flags and the module's arguments.
SAMENESS = [([], {}), (["--ignore-case"], {"ignore_case": True}), (["--by-key"], {"by_key": True})]
SAMENESS_IDS = ["lines", "ignore-case", "by-key"]


@pytest.mark.parametrize("flags, options", SAMENESS, ids=SAMENESS_IDS)
def test_collisions_agree(cli, model_case, flags, options):
    model, model_arguments = model_case
    # A list in which many keys share codes: names with numbers, which the
    # coder's last bits cannot tell apart, and the hand-made collision list.
    lines = (REPO / "tests" / "data" / "collision_words.txt").read_text().splitlines()
    lines += [f"{name}{number}" for name in ("user", "Item", "iphone") for number in range(300)]
    # Blank, keys seen before in other spellings, one line twice, and words
    # with nothing to code.
    lines += ["", "User1", "user1.", "ITEM7", "john_doe", "john.doe", "John-Doe", "john_doe",
              ".", "--", "日本"]
    expected = [json.loads(line) for line in
                cli("collisions", "--json", *flags, *model_arguments,
                    lines=[line.encode() for line in lines], statuses=(1,))]
    assert len(expected) > 10
    assert wordcode.collisions(lines, model=model, **options) == expected
    assert wordcode.collisions(np.array(lines), model=model, **options) == expected


@AGREEMENT
@given(word_lists)
def test_collisions_of_generated_words_agree(cli, words):
    for flags, options in SAMENESS:
        expected = [json.loads(line) for line in
                    cli("collisions", "--json", *flags, lines=as_lines(words), statuses=(0, 1))]
        assert wordcode.collisions(words, **options) == expected


def test_training_agrees(cli, tmp_path):
    """Model.train makes the table wordcode train makes from the same words."""
    with open("/usr/share/dict/italian", encoding="utf-8") as file:
        words = [line.rstrip("\n") for line in file][::25]
    words += ["", "l'acqua", "ROMA", "roma"]  # skipped, skipped, and one word twice
    listing = tmp_path / "words.txt"
    listing.write_text("".join(word + "\n" for word in words), encoding="utf-8")
    for held_out in (0.0, 0.2):
        output = tmp_path / f"cli-{held_out}.model"
        report = json.loads("\n".join(cli("train", "--json", "--held-out", round(held_out * 100),
                                          "--threads", 2, "--output", output, listing)))
        model = wordcode.Model.train(words, held_out=held_out, threads=1)
        assert model.fingerprint == report["fingerprint"]
        assert model == wordcode.Model.load(output)


def test_saved_model_reads_in_the_binary(cli, tmp_path):
    path = tmp_path / "saved.model"
    wordcode.Model.load(OLD_MODEL).save(path)
    shown = json.loads("\n".join(cli("model", "--json", path)))
    assert shown["fingerprint"] == "D2177658" == wordcode.Model.load(path).fingerprint
    assert wordcode.Model.builtin().fingerprint == json.loads(
        "\n".join(cli("model", "--json")))["fingerprint"]
