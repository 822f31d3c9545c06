"""The SQLite extension codes and decodes every line of the golden tables as
they say, loaded into Python's sqlite3 module: with the built-in model (no
model argument) and with each shipped model by its name and by its
fingerprint. A word goes in as a blob and as text (the blob cast to TEXT,
which keeps bytes that are not UTF-8 as they are, so no word is skipped); a
code as the unsigned and as the signed integer of its 32 bits. The tables
are filled once and one query checks each of them.

Run by the test golden_sqlite with WORDCODE_SQLITE_EXTENSION set."""

import os
import sqlite3
from pathlib import Path

import pytest

import golden_tables

EXTENSION = os.environ["WORDCODE_SQLITE_EXTENSION"]
# The build holds every model file of models/ in the extension, by its name.
MODELS_DIR = Path(__file__).resolve().parents[1] / "models"
SHIPPED = sorted(path.stem for path in MODELS_DIR.glob("*.model"))

# Each model argument, by the table that holds its codes: the built-in model
# (NULL: no argument), each shipped name, and that model's fingerprint.
MODELS = """
CREATE TEMP TABLE models (name TEXT, argument TEXT, way TEXT);
INSERT INTO models SELECT name, name, 'by name' FROM names;
INSERT INTO models SELECT name, wordcode_fingerprint(name), 'by fingerprint' FROM names;
INSERT INTO models SELECT name, NULL, 'built-in, no model argument' FROM names WHERE built_in;
"""

CODES = """
WITH given(form, name, argument, way, line, place, word, expected, shown) AS (
  SELECT 'blob', name, argument, way, codes.rowid, place, word, code, word
  FROM codes JOIN models USING (name)
  UNION ALL
  SELECT 'text', name, argument, way, codes.rowid, place, CAST(word AS TEXT), code, word
  FROM codes JOIN models USING (name))
SELECT form, name, way, argument, place, shown, expected,
       CASE WHEN argument IS NULL THEN wordcode_encode(word)
            ELSE wordcode_encode(word, argument) END
FROM given ORDER BY form, name, way, line
"""

TEXTS = """
WITH given(form, name, argument, way, line, place, code, shown, expected) AS (
  SELECT 'unsigned code', name, argument, way, texts.rowid, place, code, code, text
  FROM texts JOIN models USING (name)
  UNION ALL
  SELECT 'signed code', name, argument, way, texts.rowid, place,
         code - (code >= 2147483648) * 4294967296, code, text
  FROM texts JOIN models USING (name))
SELECT form, name, way, argument, place, shown, expected,
       CAST(CASE WHEN argument IS NULL THEN wordcode_decode(code)
                 ELSE wordcode_decode(code, argument) END AS BLOB)
FROM given ORDER BY form, name, way, line
"""


@pytest.fixture(name="db", scope="module")
def fixture_db():
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.enable_load_extension(False)
    db.execute("CREATE TEMP TABLE names (name TEXT, built_in INTEGER)")
    db.executemany("INSERT INTO names VALUES (?, ?)",
                   [(name, name == golden_tables.BUILT_IN) for name in SHIPPED])
    db.executescript(MODELS)
    db.execute("CREATE TEMP TABLE codes (name TEXT, place TEXT, word BLOB, code INTEGER)")
    db.execute("CREATE TEMP TABLE texts (name TEXT, place TEXT, code INTEGER, text BLOB)")
    for name in golden_tables.models():
        codes = golden_tables.codes(name)
        texts = golden_tables.texts(name)
        db.executemany("INSERT INTO codes VALUES (?, ?, ?, ?)",
                       [(name, line.place, line.word, line.code) for line in codes])
        db.executemany("INSERT INTO texts VALUES (?, ?, ?, ?)",
                       [(name, line.place, line.code, line.text) for line in texts])
    yield db
    db.close()


def by_model_and_form(rows):
    """Rows of (form, name, way, argument, place, shown, expected, actual),
    grouped by what codes them and how: {label: [(place, shown, expected, actual)]}."""
    groups = {}
    for form, name, way, argument, place, shown, expected, actual in rows:
        label = f"{name} ({way}{'' if argument in (None, name) else ' ' + argument}), {form}"
        groups.setdefault(label, []).append((place, shown, expected, actual))
    return groups


def test_every_shipped_model_has_golden_tables(db):
    assert golden_tables.models() == SHIPPED
    assert db.execute("SELECT wordcode_fingerprint() = wordcode_fingerprint(?)",
                      (golden_tables.BUILT_IN,)).fetchone() == (1,)


@pytest.mark.parametrize("query", [CODES, TEXTS], ids=["codes", "texts"])
def test_the_tables(db, query, capsys):
    groups = by_model_and_form(db.execute(query))
    with capsys.disabled():
        print("".join(f"\n{label}: {len(lines)} lines" for label, lines in groups.items()))
    found = "\n".join(filter(None, (golden_tables.mismatches(label, lines)
                                    for label, lines in groups.items())))
    if found:
        pytest.fail(found, pytrace=False)
