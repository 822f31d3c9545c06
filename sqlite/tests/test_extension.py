"""The SQLite extension through Python's sqlite3 module, compared with what
the wordcode program prints for the same words, codes and model files."""

import json
import os
import shutil
import sqlite3
import subprocess

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

EXTENSION = os.environ["WORDCODE_SQLITE_EXTENSION"]
WORDCODE = os.environ["WORDCODE_BINARY"]
OLD_MODEL = os.environ["WORDCODE_MODEL"]
RANGE = "not an integer from 0 to 4294967295"

# Lines that wordcode reads back as the same bytes: no line ends, no NUL.
word_bytes = st.binary(max_size=24).filter(lambda b: not set(b) & {0, 10, 13})
word_texts = st.text(
    st.characters(blacklist_categories=("Cs",), blacklist_characters="\0\n\r"), max_size=16
)
codes = st.integers(min_value=0, max_value=2**32 - 1)
models = st.sampled_from([None, OLD_MODEL])


def connect():
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.enable_load_extension(False)
    return db


@pytest.fixture(name="db")
def fixture_db():
    db = connect()
    yield db
    db.close()


def wordcode(args, lines=b""):
    """wordcode's output lines for the given input lines (bytes); check
    exits with 1 when a word does not fit."""
    run = subprocess.run([WORDCODE, *args], input=lines, capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return run.stdout.decode().splitlines()


def wordcode_error(args):
    """wordcode's message for a failing command, without the program's name."""
    run = subprocess.run([WORDCODE, *args], capture_output=True, check=False)
    assert run.returncode == 2
    return run.stderr.decode().strip().removeprefix("wordcode: ")


def with_model(model):
    return [] if model is None else ["--model", model]


def call(db, function, argument, model):
    """One function on each argument, with the model argument when there is one."""
    if model is None:
        return db.execute(f"SELECT {function}(?)", (argument,)).fetchone()[0]
    return db.execute(f"SELECT {function}(?, ?)", (argument, model)).fetchone()[0]


@settings(max_examples=60, deadline=None)
@given(words=st.lists(word_bytes, min_size=1, max_size=20), model=models)
def test_codes_and_verdicts_are_those_of_wordcode(words, model):
    """A blob is coded as its bytes, text as its UTF-8 bytes."""
    db = connect()
    lines = b"".join(word + b"\n" for word in words)
    expected = [int(code) for code in wordcode(["encode", "--decimal", *with_model(model)], lines)]
    checks = [json.loads(line) for line in wordcode(["check", "--json", *with_model(model)], lines)]
    for word, code, check in zip(words, expected, checks, strict=True):
        assert call(db, "wordcode_encode", word, model) == code
        assert call(db, "wordcode_exact", word, model) == int(check["exact"])
        assert call(db, "wordcode_fits", word, model) == int(check["fits"])
        assert call(db, "wordcode_hex", code, None) == check["code"]
        try:
            text = word.decode()
        except UnicodeDecodeError:
            continue
        assert call(db, "wordcode_encode", text, model) == code


@settings(max_examples=60, deadline=None)
@given(words=st.lists(word_texts, min_size=1, max_size=20))
def test_text_codes_as_its_utf8_bytes(words):
    db = connect()
    lines = "".join(word + "\n" for word in words).encode()
    expected = [int(code) for code in wordcode(["encode", "--decimal"], lines)]
    assert [call(db, "wordcode_encode", word, None) for word in words] == expected


@settings(max_examples=60, deadline=None)
@given(numbers=st.lists(codes, min_size=1, max_size=20), model=models)
def test_decoding_gives_the_text_of_wordcode_decode(numbers, model):
    db = connect()
    lines = "".join(f"{number:08X}\n" for number in numbers).encode()
    texts = wordcode(["decode", *with_model(model)], lines)
    assert [call(db, "wordcode_decode", number, model) for number in numbers] == texts
    assert [call(db, "wordcode_hex", number, None) for number in numbers] == [
        f"{number:08X}" for number in numbers
    ]


def fingerprint_shown(model_args):
    line = next(line for line in wordcode(["model", *model_args]) if line.startswith("fingerprint:"))
    return line.split()[1]


def test_fingerprints_are_those_wordcode_model_shows(db):
    assert db.execute("SELECT wordcode_fingerprint()").fetchone()[0] == fingerprint_shown([])
    shown = fingerprint_shown([OLD_MODEL])
    assert call(db, "wordcode_fingerprint", OLD_MODEL, None) == shown
    assert shown != fingerprint_shown([])


def test_a_number_codes_as_the_text_sqlite_makes_of_it(db):
    for number, text in [(42, "42"), (-7, "-7"), (1.5, "1.5")]:
        assert call(db, "wordcode_encode", number, None) == call(db, "wordcode_encode", text, None)


def test_null_in_gives_null_out(db):
    calls = [
        "wordcode_encode(NULL)", "wordcode_encode(NULL, :model)", "wordcode_encode('a', NULL)",
        "wordcode_decode(NULL)", "wordcode_decode(NULL, :model)", "wordcode_decode(1, NULL)",
        "wordcode_exact(NULL)", "wordcode_exact('a', NULL)", "wordcode_fits(NULL)",
        "wordcode_fits('a', NULL)", "wordcode_hex(NULL)", "wordcode_fingerprint(NULL)",
    ]  # fmt: skip
    for sql in calls:
        assert db.execute(f"SELECT {sql}", {"model": OLD_MODEL}).fetchone()[0] is None, sql


def test_a_generated_column_with_an_index_answers_a_lookup_by_code(db):
    db.execute(
        "CREATE TABLE names (name TEXT,"
        " code INTEGER GENERATED ALWAYS AS (wordcode_encode(name)) STORED)"
    )
    db.execute("CREATE INDEX names_by_code ON names (code)")
    words = ["apple", "Zeus", "banana", "cherry", "C++", ""]
    db.executemany("INSERT INTO names (name) VALUES (?)", [(word,) for word in words])
    code = int(wordcode(["encode", "--decimal", "Zeus"])[0])
    query = "SELECT name FROM names WHERE code = ?"
    plan = " ".join(row[3] for row in db.execute("EXPLAIN QUERY PLAN " + query, (code,)))
    assert "USING INDEX names_by_code" in plan
    assert db.execute(query, (code,)).fetchall() == [("Zeus",)]
    stored = db.execute("SELECT name, code FROM names ORDER BY rowid").fetchall()
    assert stored == [(word, call(db, "wordcode_encode", word, None)) for word in words]


def test_the_functions_without_a_model_serve_any_schema(db):
    """Innocuous: a view and a CHECK use them even with the schema untrusted."""
    db.execute("PRAGMA trusted_schema = OFF")
    db.execute("CREATE TABLE words (word TEXT CHECK (wordcode_fits(word)))")
    db.execute("CREATE INDEX words_by_code ON words (wordcode_encode(word))")
    db.execute(
        "CREATE VIEW shown AS SELECT word, wordcode_hex(wordcode_encode(word)) AS code,"
        " wordcode_decode(wordcode_encode(word)) AS decoded, wordcode_exact(word) AS exact,"
        " wordcode_fingerprint() AS model FROM words"
    )
    db.execute("INSERT INTO words VALUES ('apple')")
    assert db.execute("SELECT code, decoded, exact FROM shown").fetchall() == [
        ("305C7C6B", "apple", 1)
    ]
    with pytest.raises(sqlite3.IntegrityError, match="CHECK constraint failed"):
        db.execute("INSERT INTO words VALUES ('communication')")


@pytest.mark.parametrize(
    "schema",
    [
        "CREATE VIEW v AS SELECT wordcode_encode(name, {model}) FROM t",
        "CREATE VIEW v AS SELECT wordcode_decode(code, {model}) FROM t",
        "CREATE VIEW v AS SELECT wordcode_exact(name, {model}) FROM t",
        "CREATE VIEW v AS SELECT wordcode_fits(name, {model}) FROM t",
        "CREATE VIEW v AS SELECT wordcode_fingerprint({model}) FROM t",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN"
        " UPDATE t SET code = wordcode_encode(new.name, {model}); END",
    ],
)
def test_a_function_that_reads_a_file_is_refused_in_a_view_or_trigger(db, schema):
    db.execute("CREATE TABLE t (name TEXT, code INTEGER)")
    db.execute(schema.format(model=f"'{OLD_MODEL}'"))
    use = "SELECT * FROM v" if "VIEW" in schema else "INSERT INTO t (name) VALUES ('a')"
    with pytest.raises(sqlite3.OperationalError, match=r"unsafe use of wordcode_\w+\(\)"):
        db.execute(use)


def test_a_function_that_reads_a_file_is_refused_in_a_generated_column(db):
    with pytest.raises(sqlite3.OperationalError, match=r"unsafe use of wordcode_encode\(\)"):
        db.execute(
            "CREATE TABLE t (name TEXT, code INTEGER GENERATED ALWAYS AS"
            f" (wordcode_encode(name, '{OLD_MODEL}')))"
        )


@pytest.mark.parametrize(
    ("sql", "message"),
    [
        ("wordcode_decode(-1)", f"wordcode_decode: the code is -1, {RANGE}"),
        ("wordcode_decode(4294967296)", f"wordcode_decode: the code is 4294967296, {RANGE}"),
        ("wordcode_decode(5.0)", f"wordcode_decode: the code is a real number, {RANGE}"),
        ("wordcode_decode('305C7C6B')", f"wordcode_decode: the code is text, {RANGE}"),
        ("wordcode_decode('1', :model)", f"wordcode_decode: the code is text, {RANGE}"),
        ("wordcode_decode(x'01')", f"wordcode_decode: the code is a blob, {RANGE}"),
        ("wordcode_hex(-9223372036854775808)", f"wordcode_hex: the code is -9223372036854775808, {RANGE}"),
        ("wordcode_hex(1e3)", f"wordcode_hex: the code is a real number, {RANGE}"),
        ("wordcode_encode(x'610062')", "wordcode_encode: the word holds a NUL byte"),
        ("wordcode_encode(CAST(x'610062' AS TEXT))", "wordcode_encode: the word holds a NUL byte"),
        ("wordcode_encode(x'00', :model)", "wordcode_encode: the word holds a NUL byte"),
        ("wordcode_exact(x'00')", "wordcode_exact: the word holds a NUL byte"),
        ("wordcode_fits(x'6100')", "wordcode_fits: the word holds a NUL byte"),
        ("wordcode_encode('a', :model || x'00')", "the model's path holds a NUL byte"),
    ],
)  # fmt: skip
def test_bad_arguments_are_sql_errors(db, sql, message):
    with pytest.raises(sqlite3.OperationalError) as raised:
        db.execute(f"SELECT {sql}", {"model": OLD_MODEL})
    assert str(raised.value) == message


def broken_models(directory):
    """Files that are not sound models, each with wordcode's message."""
    short = directory / "short.model"
    short.write_text("wordcode-model 1\n")
    lines = open(OLD_MODEL).read().splitlines(keepends=True)
    row = next(i for i, line in enumerate(lines) if line.startswith("_:"))
    changed = directory / "changed.model"
    changed.write_text("".join(lines[:row]) + "not a row\n" + "".join(lines[row + 1 :]))
    return [short, changed, directory / "missing.model", directory]


def test_a_model_that_is_not_sound_is_an_sql_error_with_the_message_of_wordcode(db, tmp_path):
    for path in broken_models(tmp_path):
        message = wordcode_error(["encode", "--model", str(path), "a"])
        assert message.startswith(f"{path}:"), message
        for sql in ["wordcode_encode('a', ?)", "wordcode_decode(0, ?)", "wordcode_exact('a', ?)",
                    "wordcode_fits('a', ?)", "wordcode_fingerprint(?)"]:  # fmt: skip
            with pytest.raises(sqlite3.OperationalError) as raised:
                db.execute(f"SELECT {sql}", (str(path),))
            assert str(raised.value) == message, sql
    # A fault of a line names it: FILE:LINE: REASON.
    assert wordcode_error(["model", str(tmp_path / "changed.model")]).startswith(
        f"{tmp_path / 'changed.model'}:"
    )


def test_a_model_is_kept_by_its_connection_and_a_few_at_most(db, tmp_path):
    path = tmp_path / "kept.model"
    shutil.copy(OLD_MODEL, path)
    old = fingerprint_shown([OLD_MODEL])
    assert call(db, "wordcode_fingerprint", str(path), None) == old
    # Replaced on disk, it stays as the connection loaded it...
    path.write_bytes(subprocess.run([WORDCODE, "model", "--show"], capture_output=True,
                                    check=True).stdout)  # fmt: skip
    assert call(db, "wordcode_fingerprint", str(path), None) == old
    # ...while a new connection, or this one once it has used enough other
    # files, reads it again.
    with connect() as other:
        assert call(other, "wordcode_fingerprint", str(path), None) == fingerprint_shown([])
    for i in range(4):
        copy = tmp_path / f"other{i}.model"
        shutil.copy(OLD_MODEL, copy)
        assert call(db, "wordcode_fingerprint", str(copy), None) == old
    assert call(db, "wordcode_fingerprint", str(path), None) == fingerprint_shown([])
