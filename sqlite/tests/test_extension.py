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
# The shipped model of that file, by its name.
OLD_NAME = os.path.basename(OLD_MODEL).removesuffix(".model")
RANGE = "not an integer from -2147483648 to 4294967295"

# Lines that wordcode reads back as the same bytes: no line ends, no NUL.
word_bytes = st.binary(max_size=24).filter(lambda b: not set(b) & {0, 10, 13})
word_texts = st.text(
    st.characters(blacklist_categories=("Cs",), blacklist_characters="\0\n\r"), max_size=16
)
codes = st.integers(min_value=0, max_value=2**32 - 1)
models = st.sampled_from([None, OLD_NAME])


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
    """wordcode's options for the model that SQL names."""
    return [] if model is None else ["--model", OLD_MODEL]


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
    assert call(db, "wordcode_fingerprint", OLD_NAME, None) == shown
    assert call(db, "wordcode_fingerprint", shown, None) == shown
    assert call(db, "wordcode_fingerprint", shown.lower(), None) == shown
    assert call(db, "wordcode_register", OLD_MODEL, None) == shown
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
        "wordcode_code(NULL)", "wordcode_register(NULL)",
    ]  # fmt: skip
    for sql in calls:
        assert db.execute(f"SELECT {sql}", {"model": OLD_NAME}).fetchone()[0] is None, sql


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
        "CREATE VIEW v AS SELECT wordcode_register({path}) FROM t",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN"
        " UPDATE t SET code = wordcode_register({path}); END",
    ],
)
def test_registering_reads_a_file_so_no_view_or_trigger_may(db, schema):
    db.execute("CREATE TABLE t (name TEXT, code INTEGER)")
    db.execute(schema.format(path=f"'{OLD_MODEL}'"))
    use = "SELECT * FROM v" if "VIEW" in schema else "INSERT INTO t (name) VALUES ('a')"
    with pytest.raises(sqlite3.OperationalError, match=r"unsafe use of wordcode_register\(\)"):
        db.execute(use)


def test_registering_is_refused_in_a_generated_column(db):
    """It reads a file, so it is not deterministic either."""
    with pytest.raises(sqlite3.OperationalError, match="non-deterministic functions prohibited"):
        db.execute(
            "CREATE TABLE t (name TEXT, code TEXT GENERATED ALWAYS AS"
            f" (wordcode_register(name || '{OLD_MODEL}')))"
        )


def test_a_shipped_model_serves_an_untrusted_schema_without_registering(db):
    """By name or by fingerprint, in a generated column, an index, a CHECK,
    a view and a trigger, with trusted_schema off."""
    fingerprint = fingerprint_shown([OLD_MODEL])
    db.execute("PRAGMA trusted_schema = OFF")
    db.execute(
        "CREATE TABLE words (word TEXT CHECK (wordcode_fits(word, 'american-english-0.1')),"
        f" code INTEGER GENERATED ALWAYS AS (wordcode_encode(word, '{OLD_NAME}')) STORED,"
        " touched INTEGER)"
    )
    db.execute(f"CREATE INDEX words_by_code ON words (wordcode_encode(word, '{fingerprint}'))")
    db.execute(
        "CREATE VIEW shown AS SELECT wordcode_decode(code, 'american-english-0.1') AS decoded,"
        f" wordcode_fingerprint('{OLD_NAME}') AS model FROM words"
    )
    db.execute(
        "CREATE TRIGGER touch AFTER INSERT ON words BEGIN UPDATE words SET touched ="
        f" wordcode_exact(new.word, '{fingerprint}') WHERE rowid = new.rowid; END"
    )
    db.execute("INSERT INTO words (word) VALUES ('apple')")
    code = int(wordcode(["encode", "--decimal", "--model", OLD_MODEL, "apple"])[0])
    assert db.execute("SELECT code, touched FROM words").fetchall() == [(code, 1)]
    assert db.execute("SELECT * FROM shown").fetchall() == [("apple", fingerprint)]
    query = f"SELECT word FROM words WHERE wordcode_encode(word, '{fingerprint}') = ?"
    plan = " ".join(row[3] for row in db.execute("EXPLAIN QUERY PLAN " + query, (code,)))
    assert "USING INDEX words_by_code" in plan
    assert db.execute(query, (code,)).fetchall() == [("apple",)]


def test_every_shipped_model_is_named_by_its_file(db):
    directory = os.path.dirname(OLD_MODEL)
    for file in sorted(os.listdir(directory)):
        name = file.removesuffix(".model")
        shown = fingerprint_shown([os.path.join(directory, file)])
        assert call(db, "wordcode_fingerprint", name, None) == shown, name
        assert call(db, "wordcode_fingerprint", shown, None) == shown, name


@pytest.fixture(name="trained", scope="module")
def fixture_trained(tmp_path_factory):
    """A model trained here: one that no build ships, with its fingerprint."""
    directory = tmp_path_factory.mktemp("trained")
    words = directory / "words"
    words.write_text("".join(f"{w}{i}\n" for i in range(40) for w in ["kiwi", "zorro", "quux"]))
    path = directory / "trained.model"
    subprocess.run([WORDCODE, "train", "--output", str(path), str(words)], capture_output=True,
                   check=True)  # fmt: skip
    return str(path), fingerprint_shown([str(path)])


def test_a_registered_model_codes_a_schema_across_connections(tmp_path, trained):
    path, fingerprint = trained
    database = str(tmp_path / "names.db")
    words = ["apple", "kiwi7", "zorro", "Zeus", "quux12", ""]

    def opened():
        db = sqlite3.connect(database)
        db.enable_load_extension(True)
        db.load_extension(EXTENSION)
        db.enable_load_extension(False)
        db.execute("PRAGMA trusted_schema = OFF")
        return db

    first = opened()
    assert first.execute("SELECT wordcode_register(?)", (path,)).fetchone()[0] == fingerprint
    first.execute(
        "CREATE TABLE names (name TEXT, code INTEGER GENERATED ALWAYS AS"
        f" (wordcode_encode(name, '{fingerprint}')) STORED)"
    )
    first.execute("CREATE INDEX names_by_code ON names (code)")
    first.executemany("INSERT INTO names (name) VALUES (?)", [(w,) for w in words[:3]])
    first.commit()
    second = opened()
    second.execute("SELECT wordcode_register(?)", (path,))
    second.executemany("INSERT INTO names (name) VALUES (?)", [(w,) for w in words[3:]])
    second.commit()
    third = opened()
    with pytest.raises(sqlite3.OperationalError) as raised:
        third.execute("INSERT INTO names (name) VALUES ('banana')")
    assert str(raised.value) == (
        f"wordcode_encode: no model of fingerprint {fingerprint} is shipped or registered in"
        " this connection: register its file first with wordcode_register(path)"
    )
    third.commit()
    lines = "".join(w + "\n" for w in words).encode()
    codes = [int(c) for c in wordcode(["encode", "--decimal", "--model", path], lines)]
    assert codes != [int(c) for c in wordcode(["encode", "--decimal"], lines)]
    for db in (first, second, third):
        assert db.execute("SELECT name, code FROM names ORDER BY rowid").fetchall() == list(
            zip(words, codes)
        )
    query = "SELECT name FROM names WHERE code = ?"
    plan = " ".join(row[3] for row in third.execute("EXPLAIN QUERY PLAN " + query, (codes[1],)))
    assert "USING INDEX names_by_code" in plan
    assert third.execute(query, (codes[1],)).fetchall() == [("kiwi7",)]
    for db in (first, second, third):
        db.close()


def test_the_same_table_registers_again_from_any_file(db, tmp_path, trained):
    path, fingerprint = trained
    copy = tmp_path / "commented.model"
    copy.write_text("# another comment\n" + open(path).read())
    for file in [path, path, str(copy), OLD_MODEL, OLD_MODEL]:
        shown = fingerprint_shown([file])
        assert call(db, "wordcode_register", file, None) == shown
    assert call(db, "wordcode_encode", "kiwi", fingerprint) == int(
        wordcode(["encode", "--decimal", "--model", path, "kiwi"])[0]
    )


def test_a_registered_model_stays_as_it_was_read(db, tmp_path):
    path = tmp_path / "kept.model"
    shutil.copy(OLD_MODEL, path)
    old = call(db, "wordcode_register", str(path), None)
    path.write_bytes(subprocess.run([WORDCODE, "model", "--show"], capture_output=True,
                                    check=True).stdout)  # fmt: skip
    assert call(db, "wordcode_fingerprint", old, None) == old
    assert call(db, "wordcode_register", str(path), None) == fingerprint_shown([])


HEX = "expected 1 to 8 hexadecimal digits, with or without 0x"
NOT_A_MODEL = (
    "wordcode_encode: the model '{}' is neither a shipped model's name nor a fingerprint"
    " (8 hexadecimal digits): a model file is read by wordcode_register(path), which gives"
    " the fingerprint to name it by"
)
UNKNOWN = (
    "{}: no model of fingerprint {} is shipped or registered in this connection:"
    " register its file first with wordcode_register(path)"
)


@pytest.mark.parametrize(
    ("sql", "message"),
    [
        ("wordcode_decode(-2147483649)", f"wordcode_decode: the code is -2147483649, {RANGE}"),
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
        ("wordcode_register(:path || x'00')", "wordcode_register: the model's path holds a NUL byte"),
        ("wordcode_code('305C7C6BA')", f"wordcode_code: '305C7C6BA' is not a code: {HEX}"),
        ("wordcode_code('')", f"wordcode_code: '' is not a code: {HEX}"),
        ("wordcode_code('0x')", f"wordcode_code: '0x' is not a code: {HEX}"),
        ("wordcode_code('-1')", f"wordcode_code: '-1' is not a code: {HEX}"),
        ("wordcode_code(' 305C7C6B')", f"wordcode_code: ' 305C7C6B' is not a code: {HEX}"),
        ("wordcode_code('g')", f"wordcode_code: 'g' is not a code: {HEX}"),
        ("wordcode_code(305)", "wordcode_code: the code is an integer, not text"),
        ("wordcode_code(x'30')", "wordcode_code: the code is a blob, not text"),
        ("wordcode_encode('a', 'american-english')", NOT_A_MODEL.format("american-english")),
        ("wordcode_encode('a', :path)", NOT_A_MODEL.format("{path}")),
        ("wordcode_fingerprint('D217765')", NOT_A_MODEL.format("D217765")),
        ("wordcode_decode(0, '0xD2177658')", NOT_A_MODEL.format("0xD2177658").replace("encode", "decode")),
        ("wordcode_exact('a', '00000000')", UNKNOWN.format("wordcode_exact", "00000000")),
        ("wordcode_fits('a', 'abcdef01')", UNKNOWN.format("wordcode_fits", "ABCDEF01")),
    ],
)  # fmt: skip
def test_bad_arguments_are_sql_errors(db, sql, message):
    with pytest.raises(sqlite3.OperationalError) as raised:
        db.execute(f"SELECT {sql}", {"model": OLD_NAME, "path": OLD_MODEL})
    message = message.replace("{path}", OLD_MODEL)
    if sql.startswith("wordcode_fingerprint"):
        message = message.replace("wordcode_encode", "wordcode_fingerprint")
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
        with pytest.raises(sqlite3.OperationalError) as raised:
            db.execute("SELECT wordcode_register(?)", (str(path),))
        assert str(raised.value) == message
    # A fault of a line names it: FILE:LINE: REASON.
    assert wordcode_error(["model", str(tmp_path / "changed.model")]).startswith(
        f"{tmp_path / 'changed.model'}:"
    )


@pytest.mark.parametrize(
    ("sql", "code"),
    [
        ("wordcode_hex(-2147483648)", "80000000"), ("wordcode_hex(-1)", "FFFFFFFF"),
        ("wordcode_hex(0)", "00000000"), ("wordcode_hex(4294967295)", "FFFFFFFF"),
        ("wordcode_code('80000000')", 2147483648), ("wordcode_code('FFFFFFFF')", 4294967295),
        ("wordcode_code('00000000')", 0), ("wordcode_code('0')", 0),
        ("wordcode_code('0x305c7c6b')", 811367531), ("wordcode_code('0X305C7C6B')", 811367531),
    ],
)  # fmt: skip
def test_codes_at_the_edges(db, sql, code):
    assert db.execute(f"SELECT {sql}").fetchone()[0] == code


@settings(max_examples=60, deadline=None)
@given(numbers=st.lists(codes, min_size=1, max_size=20))
def test_the_signed_and_hex_forms_of_wordcode_are_the_same_codes(numbers):
    """wordcode encode --signed prints what decode takes as the same code,
    and wordcode_code reads back the hex that wordcode prints."""
    db = connect()
    signed = [n - 2**32 if n >= 2**31 else n for n in numbers]
    lines = "".join(f"{n}\n" for n in signed).encode()
    texts = wordcode(["decode", "--signed"], lines)
    assert [call(db, "wordcode_decode", n, None) for n in signed] == texts
    assert [call(db, "wordcode_decode", n, None) for n in numbers] == texts
    for number in numbers:
        shown = call(db, "wordcode_hex", number, None)
        assert call(db, "wordcode_code", shown, None) == number
        assert call(db, "wordcode_code", shown.lower(), None) == number
