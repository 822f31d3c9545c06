"""The SQLite extension through Python's sqlite3 module, compared with what
the wordcode program prints for the same words, codes and model files."""

import json
import os
import pathlib
import shutil
import sqlite3
import subprocess
import sys

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

EXTENSION = os.environ["WORDCODE_SQLITE_EXTENSION"]
WORDCODE = os.environ["WORDCODE_BINARY"]
OLD_MODEL = os.environ["WORDCODE_MODEL"]
# The shipped model of that file, by its name.
OLD_NAME = os.path.basename(OLD_MODEL).removesuffix(".model")
RANGE = "not an integer from -2147483648 to 4294967295"
NOT_A_MODEL = (
    "wordcode_encode: the model {} is neither a shipped model's name nor a fingerprint"
    " (8 hexadecimal digits): a model's text is stored by wordcode_add_model(text), which"
    " gives the fingerprint to name it by"
)
UNKNOWN = (
    "{}: no model of fingerprint {} is shipped or stored in this database, or registered in"
    " this connection: store it first with wordcode_add_model(text)"
)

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
@pytest.mark.parametrize("function", ["wordcode_register", "wordcode_add_model"])
def test_registering_reads_a_file_so_no_view_or_trigger_may(db, schema, function):
    """Nor may they store a model: that writes."""
    db.execute("CREATE TABLE t (name TEXT, code INTEGER)")
    db.execute(schema.format(path=f"'{OLD_MODEL}'").replace("wordcode_register", function))
    use = "SELECT * FROM v" if "VIEW" in schema else "INSERT INTO t (name) VALUES ('a')"
    with pytest.raises(sqlite3.OperationalError, match=rf"unsafe use of {function}\(\)"):
        db.execute(use)


@pytest.mark.parametrize("function", ["wordcode_register", "wordcode_add_model"])
def test_registering_is_refused_in_a_generated_column(db, function):
    """It reads a file (or writes), so it is not deterministic either."""
    with pytest.raises(sqlite3.OperationalError, match="non-deterministic functions prohibited"):
        db.execute(
            "CREATE TABLE t (name TEXT, code TEXT GENERATED ALWAYS AS"
            f" ({function}(name || '{OLD_MODEL}')))"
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
    assert str(raised.value) == UNKNOWN.format("wordcode_encode", fingerprint)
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
        ("wordcode_encode('a', 'american-english')", NOT_A_MODEL.format("'american-english'")),
        ("wordcode_encode('a', :path)", NOT_A_MODEL.format(
            f"'{OLD_MODEL[:40]}'..." if len(OLD_MODEL) > 40 else f"'{OLD_MODEL}'")),
        ("wordcode_fingerprint('D217765')", NOT_A_MODEL.format("'D217765'")),
        ("wordcode_decode(0, '0xD2177658')", NOT_A_MODEL.format("'0xD2177658'").replace("encode", "decode")),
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
    return [short, changed, directory / "missing.model"]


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


# Stored models, twins, a hostile database, and what wordcode_register reads.

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests"))
from forged_twin import forge, variant  # noqa: E402  (the tests' own forger)

SHIPPED_TEXT = pathlib.Path(OLD_MODEL).with_name("american-english-0.3.model").read_text()
TWIN = "{}: another table has the fingerprint {} ({}): a fingerprint names one table only"
STORED_ROW = "{}: the model stored under fingerprint {} in wordcode_models {}"
NOT_PLAIN = (
    "{function}: main.wordcode_models is not a plain table of the columns fingerprint and model,"
    " so no model is read from it"
)
WORDS = ["kiwi", "apple", "Zeus", "quux12", ""]


@pytest.fixture(name="own", scope="module")
def fixture_own(tmp_path_factory):
    """A model no build ships and a forged twin of it, as texts and files,
    with their fingerprint; and a forged twin of a shipped model."""
    directory = tmp_path_factory.mktemp("own")
    text = variant(SHIPPED_TEXT)
    twin = forge(text)
    files = {}
    for name, body in [("own", text), ("twin", twin), ("shipped_twin", forge(SHIPPED_TEXT))]:
        files[name] = str(directory / f"{name}.model")
        pathlib.Path(files[name]).write_text(body)
    fingerprint = fingerprint_shown([files["own"]])
    assert fingerprint_shown([files["twin"]]) == fingerprint
    assert fingerprint_shown([files["shipped_twin"]]) == fingerprint_shown([])
    # Words of two symbols, the first to take another code with the twin last.
    symbols = " !#$&@0123456789abcdefghijklmnopqrstuvwxyz"
    pairs = [a + b for a in symbols[1:] for b in symbols]

    def codes_of(name, words):
        lines = "".join(w + "\n" for w in words).encode()
        return [int(c) for c in wordcode(["encode", "--decimal", "--model", files[name]], lines)]

    probe = next(w for w, a, b in zip(pairs, codes_of("own", pairs), codes_of("twin", pairs))
                 if a != b)  # fmt: skip
    words = WORDS + [probe]
    codes = {name: codes_of(name, words) for name in ("own", "twin")}
    return {"text": text, "twin": twin, "fingerprint": fingerprint, "files": files,
            "codes": codes, "words": words, "probe": probe}  # fmt: skip


def opened(path):
    db = sqlite3.connect(path, isolation_level=None)
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.enable_load_extension(False)
    db.execute("PRAGMA trusted_schema = OFF")
    return db


def error_of(db, sql, parameters=()):
    with pytest.raises(sqlite3.Error) as raised:
        db.execute(sql, parameters).fetchall()
    return str(raised.value)


def make_names(db, fingerprint):
    db.execute(
        "CREATE TABLE names (name TEXT, code INTEGER GENERATED ALWAYS AS"
        f" (wordcode_encode(name, '{fingerprint}')) STORED)"
    )
    db.execute("CREATE INDEX names_by_code ON names (code)")
    db.execute(f"CREATE INDEX names_by_text ON names (wordcode_decode(code, '{fingerprint}'))")


def test_a_stored_model_makes_the_database_self_contained(tmp_path, own):
    """Stored once, as text or as a blob (as readfile gives it), in both
    digit cases; then a new connection writes, reads, indexes, vacuums and
    checks it with the extension alone."""
    fingerprint = own["fingerprint"]
    path = str(tmp_path / "names.db")
    first = opened(path)
    for value in [own["text"], own["text"].encode(), "# another comment\n" + own["text"]]:
        assert first.execute("SELECT wordcode_add_model(?)", (value,)).fetchone()[0] == fingerprint
    assert first.execute("SELECT fingerprint, model FROM wordcode_models").fetchall() == [
        (fingerprint, own["text"])
    ]
    make_names(first, fingerprint.lower())
    first.executemany("INSERT INTO names (name) VALUES (?)", [(w,) for w in own["words"][:2]])
    first.close()
    second = opened(path)
    second.executemany("INSERT INTO names (name) VALUES (?)", [(w,) for w in own["words"][2:]])
    second.execute("CREATE INDEX names_by_hex ON names (wordcode_hex(wordcode_encode(name, ?)))"
                   .replace("?", f"'{fingerprint}'"))  # fmt: skip
    assert second.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    second.execute("VACUUM")
    assert second.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    assert second.execute("SELECT name, code FROM names ORDER BY rowid").fetchall() == list(
        zip(own["words"], own["codes"]["own"], strict=True)
    )
    assert second.execute(
        f"SELECT name FROM names WHERE wordcode_decode(code, '{fingerprint}') = 'kiwi'"
    ).fetchall() == [("kiwi",)]
    second.close()


def test_adding_works_beside_active_statements_and_in_a_transaction(tmp_path, own):
    fingerprint = own["fingerprint"]
    db = opened(str(tmp_path / "busy.db"))
    db.execute("CREATE TABLE t (x)")
    db.executemany("INSERT INTO t VALUES (?)", [(i,) for i in range(5)])
    # Rolled back, the row is gone: the fingerprint names no model then.
    db.execute("BEGIN")
    assert db.execute("SELECT wordcode_add_model(?)", (own["text"],)).fetchone()[0] == fingerprint
    assert db.execute("SELECT wordcode_encode('kiwi', ?)", (fingerprint,)).fetchone()[0] == (
        own["codes"]["own"][0]
    )
    db.execute("ROLLBACK")
    assert error_of(db, "SELECT wordcode_encode('kiwi', ?)", (fingerprint,)) == UNKNOWN.format(
        "wordcode_encode", fingerprint
    )
    # Called once a row, while another statement reads.
    reading = db.execute("SELECT x FROM t")
    assert reading.fetchone() == (0,)
    assert db.execute("SELECT DISTINCT wordcode_add_model(?) FROM t", (own["text"],)).fetchall() == [
        (fingerprint,)
    ]
    assert [row[0] for row in reading] == [1, 2, 3, 4]
    db.execute("BEGIN")
    db.execute("SELECT wordcode_add_model(?)", (own["text"],))
    db.execute("COMMIT")
    assert db.execute("SELECT count(*) FROM wordcode_models").fetchone()[0] == 1
    other = opened(str(tmp_path / "busy.db"))
    assert other.execute("SELECT wordcode_encode('kiwi', ?)", (fingerprint,)).fetchone()[0] == (
        own["codes"]["own"][0]
    )


def test_an_unknown_fingerprint_writes_nothing(tmp_path, own):
    fingerprint = own["fingerprint"]
    db = opened(str(tmp_path / "unknown.db"))
    make_names(db, fingerprint)
    db.execute("CREATE TABLE words (w TEXT)")
    db.executemany("INSERT INTO words VALUES (?)", [(w,) for w in WORDS])
    for sql in [
        "INSERT INTO names (name) SELECT w FROM words",
        f"SELECT wordcode_decode(1, '{fingerprint}')",
        f"CREATE INDEX words_by_code ON words (wordcode_encode(w, '{fingerprint}'))",
    ]:
        assert error_of(db, sql).endswith(UNKNOWN.format("", fingerprint)[1:])
    assert db.execute("SELECT count(*) FROM names").fetchone()[0] == 0
    assert db.execute("SELECT count(*) FROM sqlite_master WHERE name = 'words_by_code'"
                      ).fetchone()[0] == 0  # fmt: skip


def test_adding_a_model_that_is_not_sound_gives_the_loaders_message(db, tmp_path):
    for path in broken_models(tmp_path)[:2]:
        message = wordcode_error(["model", str(path)])
        assert error_of(db, "SELECT wordcode_add_model(?)", (path.read_bytes(),)) == (
            "model-text" + message.removeprefix(str(path))
        )
    assert error_of(db, "SELECT wordcode_add_model(?)", (b"#" * (1 << 20) + b"\n",)) == (
        "model-text: too large for a model file (over 1 MiB)"
    )
    assert db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0] == 0


def test_a_model_stored_at_the_loaders_bound_is_read_and_one_byte_more_is_not(tmp_path, own):
    fingerprint = own["fingerprint"]
    db = opened(str(tmp_path / "bound.db"))
    padded = own["text"] + "#" * ((1 << 20) - len(own["text"]) - 1) + "\n"
    assert db.execute("SELECT wordcode_add_model(?)", (padded,)).fetchone()[0] == fingerprint
    assert db.execute("SELECT wordcode_fits('kiwi', ?)", (fingerprint,)).fetchone()[0] in (0, 1)
    db.execute("UPDATE wordcode_models SET model = model || '#'")
    fresh = opened(str(tmp_path / "bound.db"))
    assert error_of(fresh, "SELECT wordcode_fits('kiwi', ?)", (fingerprint,)) == STORED_ROW.format(
        "wordcode_fits", fingerprint,
        "is not a sound model: model-text: too large for a model file (over 1 MiB)")  # fmt: skip


TWINS = [
    # (what the connection has first, the call that brings the twin, where the first is)
    ("add own", "register twin", "wordcode_register", "stored in this database"),
    ("register twin", "add own", "wordcode_add_model", "registered in this connection"),
    ("register own", "register twin", "wordcode_register", "registered in this connection"),
    ("add own", "add twin", "wordcode_add_model", "stored in this database"),
    ("", "add shipped_twin", "wordcode_add_model", "a shipped model"),
    ("", "register shipped_twin", "wordcode_register", "a shipped model"),
    ("register twin", "other connection adds own, then encode", "wordcode_encode",
     "registered in this connection"),
    ("add own, encode", "other connection swaps in twin, then encode", "wordcode_encode",
     "in use in this session"),
    ("begin, add own, encode, rollback", "add twin", "wordcode_add_model",
     "in use in this session"),
]  # fmt: skip


@pytest.mark.parametrize(("first", "then", "function", "where"), TWINS)
def test_two_tables_of_one_fingerprint_never_meet(tmp_path, own, first, then, function, where):
    """The call that brings the twin fails and writes nothing; the model in
    use keeps coding wherever nothing stored contradicts it."""
    fingerprint = own["fingerprint"]
    path = str(tmp_path / "twins.db")
    db = opened(path)
    db.execute("CREATE TABLE names (name TEXT)")
    texts = {"own": own["text"], "twin": own["twin"], "shipped_twin": forge(SHIPPED_TEXT)}
    encode = f"SELECT wordcode_encode('{own['probe']}', ?)"

    def do(step, connection):
        verb, _, name = step.partition(" ")
        if verb == "add":
            connection.execute("SELECT wordcode_add_model(?)", (texts[name],))
        elif verb == "register":
            connection.execute("SELECT wordcode_register(?)", (own["files"][name],))

    for step in filter(None, first.split(", ")):
        if step in ("begin", "rollback"):
            db.execute(step.upper())
        elif step == "encode":
            db.execute(encode, (fingerprint,)).fetchall()
        else:
            do(step, db)
    if then.startswith("other connection"):
        other = opened(path)
        if "swaps" in then:
            other.execute("UPDATE wordcode_models SET model = ?", (own["twin"],))
        else:
            assert other.execute("SELECT wordcode_add_model(?)", (own["text"],)).fetchone()[0] == (
                fingerprint
            )
        other.close()
    rows_before = db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0]
    if then.startswith("other connection"):
        # The same statement again, as Python's cache of statements reuses it.
        message = error_of(db, encode, (fingerprint,))
    else:
        verb, _, name = then.partition(" ")
        call = "wordcode_add_model" if verb == "add" else "wordcode_register"
        argument = texts[name] if verb == "add" else own["files"][name]
        message = error_of(db, f"SELECT {call}(?)", (argument,))
    shown = fingerprint_shown([]) if "shipped" in then else fingerprint
    assert message == TWIN.format(function, shown, where)
    assert db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0] == rows_before
    stored = db.execute(
        "SELECT count(*) FROM sqlite_master WHERE name = 'wordcode_models'").fetchone()[0]  # fmt: skip
    if stored:
        assert [row[0] for row in db.execute("SELECT model FROM wordcode_models")] in (
            [own["text"]], [own["twin"]])  # fmt: skip
    if "register" in first and "other" not in then:
        name = first.split(" ")[1]
        assert db.execute(encode, (fingerprint,)).fetchone()[0] == own["codes"][name][-1]


def test_a_forged_twin_cannot_split_an_index_between_connections(tmp_path, own):
    """What 1.0 let happen: one connection with the model, another with its
    twin, both writing one index. Now the second cannot write at all."""
    fingerprint = own["fingerprint"]
    path = str(tmp_path / "split.db")
    first = opened(path)
    first.execute("SELECT wordcode_add_model(?)", (own["text"],))
    make_names(first, fingerprint)
    first.executemany("INSERT INTO names (name) VALUES (?)", [(w,) for w in own["words"]])
    second = opened(path)
    assert error_of(second, "SELECT wordcode_register(?)", (own["files"]["twin"],)) == TWIN.format(
        "wordcode_register", fingerprint, "stored in this database")  # fmt: skip
    third = sqlite3.connect(path, isolation_level=None)  # the twin registered before the row
    third.enable_load_extension(True)
    third.load_extension(EXTENSION)
    first.execute("DELETE FROM wordcode_models")
    third.execute("SELECT wordcode_register(?)", (own["files"]["twin"],))
    first.execute("INSERT INTO wordcode_models VALUES (?, ?)", (fingerprint, own["text"]))
    assert error_of(third, "INSERT INTO names (name) VALUES ('mango')") == TWIN.format(
        "wordcode_encode", fingerprint, "registered in this connection")  # fmt: skip
    assert first.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    assert first.execute("SELECT name, code FROM names ORDER BY rowid").fetchall() == list(
        zip(own["words"], own["codes"]["own"], strict=True)
    )


STORED = "{function}: the model stored under fingerprint {fingerprint} in wordcode_models "
HOSTILE = [
    ("CREATE VIEW wordcode_models AS SELECT :fingerprint AS fingerprint, :twin AS model",
     NOT_PLAIN),
    ("CREATE VIRTUAL TABLE wordcode_models USING fts5(fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, :own)", NOT_PLAIN),
    ("CREATE TABLE wordcode_models (fingerprint PRIMARY KEY, model) WITHOUT ROWID;"
     " INSERT INTO wordcode_models VALUES (:fingerprint, :own)", NOT_PLAIN),
    ("CREATE TABLE wordcode_models (fingerprint, model, rowid);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, :own, 1)", NOT_PLAIN),
    ("CREATE TABLE wordcode_models (fingerprint, model AS (wordcode_fits('a', :fingerprint)))",
     NOT_PLAIN),
    ("CREATE TABLE WORDCODE_MODELS (fingerprint, model); INSERT INTO wordcode_models"
     " VALUES (lower(:fingerprint), :own), (:fingerprint, :twin)",
     "{function}: another table has the fingerprint {fingerprint} (stored in this database):"
     " a fingerprint names one table only"),
    ("CREATE TABLE wordcode_models (fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, 'wordcode-model 1')",
     STORED + "is not a sound model: model-text:1: the file ends before row 0 (the space):"
              " a model has 42 rows"),
    ("CREATE TABLE wordcode_models (fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, :shipped)",
     STORED + "gives fingerprint {built_in}"),
    ("CREATE TABLE wordcode_models (fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, NULL)",
     STORED + "is not a model's text but null"),
    ("CREATE TABLE wordcode_models (fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, 42)",
     STORED + "is not a model's text but integer"),
    ("CREATE TABLE wordcode_models (fingerprint, model);"
     " INSERT INTO wordcode_models VALUES (:fingerprint, zeroblob(3000000))",
     STORED + "is not a sound model: model-text: too large for a model file (over 1 MiB)"),
]  # fmt: skip


@pytest.mark.parametrize(("schema", "message"), HOSTILE)
def test_a_hostile_wordcode_models_is_an_error_when_used(tmp_path, own, schema, message):
    """A database made elsewhere: its wordcode_models a view, a virtual
    table, a table of other columns, or rows that lie. Every use of a
    fingerprint, of a stored or of a shipped model, fails; a shipped model
    by its name needs no row and still codes."""
    fingerprint = own["fingerprint"]
    path = str(tmp_path / "hostile.db")
    maker = sqlite3.connect(path, isolation_level=None)
    maker.enable_load_extension(True)
    maker.load_extension(EXTENSION)
    values = {"fingerprint": fingerprint, "own": own["text"], "twin": own["twin"],
              "shipped": SHIPPED_TEXT}  # fmt: skip
    for statement in schema.split("; "):
        if statement.startswith("CREATE"):  # no parameters in a schema: literals
            for key, value in values.items():
                statement = statement.replace(f":{key}", "'" + value.replace("'", "''") + "'")
        maker.execute(statement, {k: v for k, v in values.items() if f":{k}" in statement})
    maker.close()
    db = opened(path)
    expected = message.format(function="wordcode_encode", fingerprint=fingerprint,
                              built_in=fingerprint_shown([]))  # fmt: skip
    assert error_of(db, "SELECT wordcode_encode('kiwi', ?)", (fingerprint,)) == expected
    assert error_of(db, "SELECT wordcode_add_model(?)", (own["text"],)).startswith(
        "wordcode_add_model: ")  # fmt: skip
    if message == NOT_PLAIN:
        assert error_of(db, "SELECT wordcode_encode('kiwi', ?)", (fingerprint_shown([]),)) == (
            NOT_PLAIN.format(function="wordcode_encode"))  # fmt: skip
    assert db.execute("SELECT wordcode_encode('apple', 'american-english-0.3')").fetchone()[0] == (
        811367531
    )


def run_shell(sql, limit=64 << 20):
    """sqlite3 with the extension, its memory bounded: a model file that
    ran on would end it for want of memory, not hang it for long."""
    import resource

    def bounded():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return subprocess.run(["sqlite3", "-batch", ":memory:", f".load {EXTENSION}", sql],
                          capture_output=True, text=True, preexec_fn=bounded, timeout=120,
                          check=False)  # fmt: skip


def test_registering_reads_a_regular_file_only_and_no_more_than_the_loader_takes(tmp_path, own):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    sparse = tmp_path / "sparse.model"
    with open(sparse, "wb") as file:
        file.truncate(3 << 30)
    over = tmp_path / "over.model"
    over.write_text(own["text"] + "#" * ((1 << 20) - len(own["text"])) + "\n")
    at_bound = tmp_path / "bound.model"
    at_bound.write_text(own["text"] + "#" * ((1 << 20) - len(own["text"]) - 1) + "\n")
    cases = [
        ("/dev/zero", "/dev/zero: not a regular file, and wordcode_register reads no other"),
        (str(fifo), f"{fifo}: not a regular file, and wordcode_register reads no other"),
        (str(tmp_path), f"{tmp_path}: not a regular file, and wordcode_register reads no other"),
        (str(sparse), f"{sparse}: too large for a model file (over 1 MiB)"),
        (str(over), f"{over}: too large for a model file (over 1 MiB)"),
    ]
    for path, message in cases:
        run = run_shell(f"SELECT wordcode_register('{path}')")
        assert (run.returncode, run.stdout, run.stderr) == (1, "", f"Error: stepping, {message}\n")
    run = run_shell(f"SELECT wordcode_register('{at_bound}')")
    assert (run.returncode, run.stdout) == (0, own["fingerprint"] + "\n"), run.stderr


def test_a_check_constraint_of_a_database_from_elsewhere_and_register(tmp_path, own):
    """SQLite 3.40 lets a CHECK constraint call a direct-only function, in
    a database made by another connection, trusted_schema off or on. Then
    register reads what the constraint names, a regular file only; newer
    SQLite refuses the call as unsafe."""
    path = str(tmp_path / "planted.db")
    maker = sqlite3.connect(path, isolation_level=None)
    maker.enable_load_extension(True)
    maker.load_extension(EXTENSION)
    maker.execute("CREATE TABLE t (x TEXT CHECK (wordcode_register(x) IS NOT NULL))")
    maker.close()
    db = opened(path)
    unsafe = "unsafe use of wordcode_register()"
    try:
        db.execute("INSERT INTO t VALUES ('/dev/zero')")
        raise AssertionError("the constraint let /dev/zero be read")
    except sqlite3.OperationalError as error:
        assert str(error) in (unsafe, "/dev/zero: not a regular file, and wordcode_register"
                                      " reads no other")  # fmt: skip
        called = str(error) != unsafe
    if called:
        db.execute("INSERT INTO t VALUES (?)", (own["files"]["own"],))
        assert db.execute("SELECT wordcode_encode('kiwi', ?)", (own["fingerprint"],)).fetchone()[
            0] == own["codes"]["own"][0]  # fmt: skip


SHOWN = [
    # (text, how a message shows it)
    ("plain", "'plain'"),
    ("ends in CR\r", "'ends in CR\\x0D'"),
    ("escape \x1b[31m red", "'escape \\x1B[31m red'"),
    ("a NUL \x00 inside", "'a NUL \\x00 inside'"),
    ("tab\tand DEL\x7f", "'tab\\x09and DEL\\x7F'"),
    ("it's", "'it's'"),
    ("x" * 40, "'" + "x" * 40 + "'"),
    ("x" * 41, "'" + "x" * 40 + "'..."),
    ("x" * 39 + "é", "'" + "x" * 39 + "'..."),
    ("x" * 38 + "é", "'" + "x" * 38 + "é'"),
    ("x" * 38 + "€", "'" + "x" * 38 + "'..."),
    ("\n" * 41, "'" + "\\x0A" * 40 + "'..."),
]  # fmt: skip


@pytest.mark.parametrize(("text", "shown"), SHOWN)
def test_text_in_a_message_is_bounded_and_its_control_bytes_escaped(db, text, shown):
    """As a model's name and as a code's text: at most 40 bytes, cut before
    a character that would not fit whole, control bytes as \\xHH."""
    assert error_of(db, "SELECT wordcode_encode('a', ?)", (text,)) == NOT_A_MODEL.format(shown)
    assert error_of(db, "SELECT wordcode_code(?)", (text,)) == (
        f"wordcode_code: {shown} is not a code: {HEX}")  # fmt: skip


def test_a_path_in_a_message_has_its_control_bytes_escaped(db, tmp_path):
    path = str(tmp_path / "no\r\x1b[2Jsuch.model")
    shown = path.replace("\r", "\\x0D").replace("\x1b", "\\x1B")
    assert error_of(db, "SELECT wordcode_register(?)", (path,)) == (
        f"{shown}: No such file or directory")  # fmt: skip
    long = str(tmp_path / ("é" * 100) / ("é" * 100))
    cut = long.encode()[:256].decode(errors="ignore")
    assert error_of(db, "SELECT wordcode_register(?)", (long,)) == (
        f"{cut}...: No such file or directory")  # fmt: skip
