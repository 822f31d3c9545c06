#!/usr/bin/python3
"""The extension against the golden tables (tests/golden), on a server of
its own with a staged installation (staging.py).

  golden_test.py PLACES --golden-dir DIR --models DIR

PLACES as for extension_test.py. The tables come from WORDCODE_GOLDEN_DIR
when it is set, else from --golden-dir; each american-english-0.N table is
the model file --models/american-english-0.N.model, installed by name.

Every word of each .codes table is encoded and every code of each .texts
table decoded with the model by name, by its text and by the fingerprint its
file states, and with the built-in functions for the model that is the
built-in one; all in one psql session,
the tables loaded by COPY and the results read back by COPY. The database
is SQL_ASCII, so every byte but NUL goes in as it is: no word is skipped
unless it holds a NUL, and the test says how many it skipped.
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

from extension_test import Failure, expect, sql_text  # noqa: E402
from staging import with_staged_server  # noqa: E402

DATABASE = "golden"
SHOWN_MISMATCHES = 20
CODE = re.compile(rb"[0-9A-F]{8}")
ESCAPE = re.compile(rb"\\(t|\\|x[0-9A-F]{2})")


def unescaped(shown, where):
    """The bytes that a table's field stands for: \\t, \\\\ and \\xHH undone."""
    def byte(match):
        escape = match.group(1)
        return {b"t": b"\t", b"\\": b"\\"}.get(escape) or bytes([int(escape[1:], 16)])

    if b"\\" in ESCAPE.sub(b"", shown):
        raise Failure(f"{where}: a backslash that is no escape of the tables")
    return ESCAPE.sub(byte, shown)


def read_table(path, code_first):
    """(line number, shown item, item's bytes, code) of each data line."""
    rows = []
    for number, line in enumerate(path.read_bytes().split(b"\n"), start=1):
        if b"\t" not in line:
            continue  # a comment, or the end of the file
        fields = line.split(b"\t")
        where = f"{path}:{number}"
        expect(len(fields) == 2, f"{where}: more than one tab")
        code, shown = fields if code_first else reversed(fields)
        expect(CODE.fullmatch(code), f"{where}: {code!r} is not 8 upper-case hex digits")
        rows.append((number, shown.decode("ascii", "backslashreplace"),
                     unescaped(shown, where), code.decode()))
    expect(rows, f"{path}: no data lines")
    return rows


def copy_field(data):
    """Bytes as a field of COPY's text format, in ASCII: \\xHH for any other
    byte and for the backslash."""
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else f"\\x{b:02X}" for b in data)


def copy_in(table, rows):
    return (f"COPY {table} FROM STDIN;\n"
            + "".join("\t".join(fields) + "\n" for fields in rows) + "\\.\n")


# Each form of call: its name, the model argument's SQL (none for the
# built-in functions) and whether it is for the built-in model only.
FORMS = [("built-in", "", True), ("by name", ", t.model", False), ("by text", ", m.body", False),
         ("by fingerprint", ", m.fingerprint", False)]


def results_query():
    parts = []
    for form, argument, built_in_only in FORMS:
        where = " WHERE m.built_in" if built_in_only else ""
        parts.append(f"SELECT 'codes', {sql_text(form)}, t.model, t.line, "
                     f"wordcode_hex(wordcode_encode(t.word{argument})) "
                     f"FROM codes t JOIN models m USING (model){where}")
        parts.append(f"SELECT 'texts', {sql_text(form)}, t.model, t.line, "
                     f"encode(convert_to(wordcode_decode(t.code{argument}), 'SQL_ASCII'), 'hex') "
                     f"FROM texts t JOIN models m USING (model){where}")
    return "COPY (" + " UNION ALL ".join(parts) + ") TO STDOUT;\n"


def stated_fingerprint(model, table):
    """The fingerprint that the model's file states, as its name by fingerprint."""
    found = re.search(rb"^# fingerprint: ([0-9A-F]{8})$", table["body"], re.M)
    expect(found is not None, f"{model}.model states no fingerprint")
    return found.group(1).decode()


def session(models, tables):
    """The psql input: the models and tables in, every result out."""
    codes, texts, skipped = [], [], 0
    for model in models:
        for line, _, word, code in tables[model]["codes"]:
            if b"\0" in word:
                skipped += 1
                continue
            codes.append((model, str(line), copy_field(word), code))
        for line, _, _, code in tables[model]["texts"]:
            texts.append((model, str(line), str(int(code, 16))))
    sql = ("CREATE TABLE models (model text PRIMARY KEY, body text, fingerprint text, "
           "built_in boolean);\n"
           "CREATE TABLE codes (model text, line int, word text, code text);\n"
           "CREATE TABLE texts (model text, line int, code bigint);\n"
           + copy_in("models", [(m, copy_field(tables[m]["body"]), stated_fingerprint(m, tables[m]),
                                 "f") for m in models])
           + copy_in("codes", codes) + copy_in("texts", texts)
           + "UPDATE models SET built_in = wordcode_fingerprint(model) = wordcode_fingerprint();\n"
           + "SELECT 'built-in: ' || string_agg(model, ' ') FROM models WHERE built_in;\n"
           + results_query())
    return sql, skipped


def compare(models, tables, printed):
    """The mismatches, each a line that names what differs."""
    lines = printed.split("\n")[:-1]
    expect(lines and lines[0].startswith("built-in: "), f"no built-in model among {models}")
    built_in = lines[0].removeprefix("built-in: ").split(" ")
    results = {}
    for line in lines[1:]:
        kind, form, model, number, value = line.split("\t")
        results[(kind, form, model, int(number))] = value
    mismatches, checked = [], 0
    for model in models:
        forms = [form for form, _, only in FORMS if model in built_in or not only]
        for kind in ["codes", "texts"]:
            for number, shown, item, code in tables[model][kind]:
                wanted = code if kind == "codes" else item.hex()
                for form in forms:
                    got = results.get((kind, form, model, number))
                    if got is None and kind == "codes" and b"\0" in item:
                        continue
                    checked += 1
                    if got == wanted:
                        continue
                    if kind == "texts" and got is not None:
                        got = bytes.fromhex(got).decode("ascii", "backslashreplace")
                        wanted = shown
                    subject = f"word {shown!r}" if kind == "codes" else f"code {code}"
                    mismatches.append(f"{model} {form}: {model}.{kind}:{number}: {subject}: "
                                      f"expected {wanted!r}, got {got!r}")
    return mismatches, checked, built_in


def golden(places):
    directory = pathlib.Path(os.environ.get("WORDCODE_GOLDEN_DIR") or places.golden_dir)
    models = sorted(p.name.removesuffix(".codes") for p in directory.glob("*.codes"))
    if not models:
        print(f"FAILED: no golden tables in {directory}", file=sys.stderr)
        return 1
    tables = {}
    for model in models:
        model_file = pathlib.Path(places.models) / f"{model}.model"
        tables[model] = {"codes": read_table(directory / f"{model}.codes", code_first=False),
                         "texts": read_table(directory / f"{model}.texts", code_first=True),
                         "body": model_file.read_bytes()}
    sql, skipped = session(models, tables)

    def body(server, _):
        # Every byte but NUL, as it is, in text.
        server.psql(f"CREATE DATABASE {DATABASE} ENCODING 'SQL_ASCII' LC_COLLATE 'C' "
                    "LC_CTYPE 'C' TEMPLATE template0;", "postgres")
        server.psql("CREATE EXTENSION wordcode;", DATABASE)
        result = server.command("psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h",
                                server.dir, "-U", "wordcode", "-d", DATABASE, input=sql,
                                check=False)
        if result.returncode != 0:
            raise Failure(f"psql failed:\n{result.stderr}")
        mismatches, checked, built_in = compare(models, tables, result.stdout)
        for mismatch in mismatches[:SHOWN_MISMATCHES]:
            print(mismatch, file=sys.stderr)
        if mismatches:
            more = len(mismatches) - SHOWN_MISMATCHES
            raise Failure(f"{len(mismatches)} of {checked} results differ from the golden tables"
                          + (f" ({more} not shown)" if more > 0 else ""))
        rows = {m: f"{len(tables[m]['codes'])} codes and {len(tables[m]['texts'])} texts"
                for m in models}
        print(f"golden: {checked} results as the tables of {directory} hold: "
              + "; ".join(f"{m}: {rows[m]}, by name, by text and by fingerprint"
                          + (", and built in" if m in built_in else "") for m in models)
              + f"; {skipped} words skipped (a NUL)")

    try:
        return with_staged_server(places, body)
    except subprocess.CalledProcessError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for place in ["bindir", "pkglibdir", "sharedir", "build-dir", "module", "script",
                  "golden-dir", "models"]:
        parser.add_argument(f"--{place}", required=True)
    try:
        return golden(parser.parse_args())
    except Failure as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
