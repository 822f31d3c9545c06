#!/usr/bin/python3
"""A database coded by a stored model carries it through pg_dump and back,
done by the database's owner, who is no superuser, on a server of its own
(staging.py).

  dump_test.py PLACES --wordcode WORDCODE --models MODELS_DIR

PLACES as for extension_test.py. A superuser makes the role and the
databases; the owner creates the extension, stores a model with
wordcode_add_model, makes tables coded by it and dumps the database, as
pg_dump -Fc for pg_restore and as plain SQL for psql -f, each restored into
a new database of theirs with nothing else done. Every row comes back, with
the codes that wordcode encode --model gives, and amcheck's bt_index_check
with heapallindexed passes on every index.

pg_dump loads tables' rows in the order of their schemas' and names, and a
STORED generated column is computed as its rows are loaded: a table that
sorts after wordcode_models has its models then, one that sorts before does
not. A foreign key to wordcode_models does not change that (pg_dump orders
rows by foreign keys only between extensions' own tables; a user's keys are
made after all rows). So the table that sorts before is coded in an
expression index, built after all rows; and one that sorts before with a
generated column, foreign key and all, is refused on restore with a hint
that says so.
"""

import argparse
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

from extension_test import (Failure, expect, expect_equal, generated_words, own_model,  # noqa: E402
                            run, sql_text)
from staging import with_staged_server  # noqa: E402

OWNER = "keeper"
# Either side of wordcode_models in pg_dump's order of tables' rows: the
# one before is coded in an expression index only, the one after in a
# generated column too.
BEFORE, AFTER = "accounts", "zones"
TABLES = [BEFORE, AFTER]
REFUSED = "aliases"  # sorts before wordcode_models, with a generated column
ROWS = 400


def as_owner(server, sql, database):
    result = server.command("psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", server.dir,
                            "-U", OWNER, "-d", database, input=sql, check=False)
    if result.returncode != 0:
        raise Failure(f"psql as {OWNER} failed on:\n{sql[:2000]}\n{result.stderr}")
    return result.stdout.split("\n")[:-1]


def owner_command(server, program, *arguments, check=True):
    return server.command(program, "-h", server.dir, "-U", OWNER, *arguments, check=check)


def make_source(server, model_text, words):
    server.psql(f"CREATE ROLE {OWNER} LOGIN; CREATE DATABASE source OWNER {OWNER};", "postgres")
    fingerprint = as_owner(server, "CREATE EXTENSION wordcode;"
                           f"SELECT wordcode_add_model({sql_text(model_text)});", "source")[0]
    values = ",".join(f"({i}, {sql_text(w)}, '{fingerprint}')" for i, w in enumerate(words))
    as_owner(server, f"""
        CREATE TABLE {BEFORE} (id integer PRIMARY KEY, name text);
        CREATE INDEX {BEFORE}_name_code ON {BEFORE} (wordcode_encode(name, '{fingerprint}'));
        INSERT INTO {BEFORE} (id, name) SELECT id, name FROM (VALUES {values}) v(id, name, model);
        CREATE TABLE {AFTER} (id integer PRIMARY KEY, name text,
            model text NOT NULL REFERENCES wordcode_models,
            code integer GENERATED ALWAYS AS (wordcode_encode(name, model)) STORED);
        CREATE INDEX {AFTER}_code ON {AFTER} (code);
        CREATE INDEX {AFTER}_name_code ON {AFTER} (wordcode_encode(name, '{fingerprint}'));
        INSERT INTO {AFTER} (id, name, model) VALUES {values};""", "source")
    return fingerprint


def check_restored(server, places, database, fingerprint, wanted, how):
    for table in TABLES:
        code = "code" if table == AFTER else f"wordcode_encode(name, '{fingerprint}')"
        names = as_owner(server, f"SELECT name FROM {table} ORDER BY id;", database)
        expect_equal(names, [w for w, _ in wanted], f"{how}: the names of {table}")
        codes = as_owner(server, f"SELECT {code} || ' ' || wordcode_encode(name, "
                         f"'{fingerprint}') FROM {table} ORDER BY id;", database)
        expect_equal(codes, [f"{c} {c}" for _, c in wanted],
                     f"{how}: the codes of {table}, stored and computed")
        plan = as_owner(server, "SET enable_seqscan = off; EXPLAIN (COSTS OFF) SELECT id FROM "
                        f"{table} WHERE wordcode_encode(name, '{fingerprint}') = 0;", database)
        expect(f"{table}_name_code" in "\n".join(plan), f"{how}: the index serves:\n{plan}")
    checks = server.psql("CREATE EXTENSION amcheck; SELECT c.relname, bt_index_check(c.oid, true) "
                         "FROM pg_class c JOIN pg_index i ON i.indexrelid = c.oid "
                         "JOIN pg_class t ON t.oid = i.indrelid "
                         f"WHERE t.relname IN ({', '.join(sql_text(t) for t in TABLES)}) "
                         "ORDER BY 1;", database)
    expect(len(checks.split("\n")[:-1]) == 5, f"{how}: the indexes\n{checks}")
    models = as_owner(server, "SELECT fingerprint FROM wordcode_models;", database)
    expect_equal(models, [fingerprint], f"{how}: the stored models")


def dump_and_restore(server, places, model_text, fingerprint, wanted):
    archive = f"{server.dir}/source.dump"
    plain = f"{server.dir}/source.sql"
    owner_command(server, "pg_dump", "-Fc", "-f", archive, "source")
    owner_command(server, "pg_dump", "-f", plain, "source")
    server.psql(f"CREATE DATABASE from_archive OWNER {OWNER}; "
                f"CREATE DATABASE from_plain OWNER {OWNER};", "postgres")
    owner_command(server, "pg_restore", "--exit-on-error", "-d", "from_archive", archive)
    owner_command(server, "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "from_plain",
                  "-f", plain)
    check_restored(server, places, "from_archive", fingerprint, wanted, "pg_dump -Fc, pg_restore")
    check_restored(server, places, "from_plain", fingerprint, wanted, "pg_dump, psql -f")
    print(f"dump: tables of {ROWS} rows coded by a stored model, one before wordcode_models (by "
          "an expression index) and one after (a generated column too), come back whole from "
          "pg_restore and from psql -f, run by the owner, no superuser")


def check_refused(server, model_text, fingerprint):
    """A table that sorts before wordcode_models with a generated column coded
    by a stored model: its rows come before the model's, foreign key or not."""
    server.psql(f"CREATE DATABASE bare OWNER {OWNER}; CREATE DATABASE bare_restored OWNER {OWNER};",
                "postgres")
    as_owner(server, f"CREATE EXTENSION wordcode; SELECT wordcode_add_model({sql_text(model_text)});"
             f"CREATE TABLE {REFUSED} (name text, model text NOT NULL REFERENCES wordcode_models, "
             "code integer GENERATED ALWAYS AS (wordcode_encode(name, model)) STORED);"
             f"INSERT INTO {REFUSED} (name, model) VALUES ('apple', '{fingerprint}');", "bare")
    archive = f"{server.dir}/bare.dump"
    owner_command(server, "pg_dump", "-Fc", "-f", archive, "bare")
    result = owner_command(server, "pg_restore", "--exit-on-error", "-d", "bare_restored", archive,
                           check=False)
    expect(result.returncode != 0, f"{REFUSED}, before wordcode_models, restores")
    for line in [f"no model of fingerprint {fingerprint} is shipped or stored in this database",
                 "HINT:  Store it first with wordcode_add_model(text). pg_restore and psql -f load "
                 "the rows of a table that sorts before wordcode_models (by schema, then name) "
                 "before the stored models: code such a table by a stored model in an expression "
                 "index, which is built after all rows, not in a STORED generated column."]:
        expect(line in result.stderr, f"pg_restore does not say {line!r}:\n{result.stderr}")
    print("dump: a table before wordcode_models with a generated column coded by a stored model "
          "is refused on restore, foreign key and all, with the hint")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for place in ["bindir", "pkglibdir", "sharedir", "build-dir", "module", "script", "wordcode",
                  "models"]:
        parser.add_argument(f"--{place}", required=True)
    places = parser.parse_args()

    def body(server, staged):
        model_text = own_model(places.models)
        model_file = pathlib.Path(server.dir, "own.model")
        model_file.write_text(model_text)
        words = generated_words(ROWS, seed=41)
        fingerprint = make_source(server, model_text, words)
        shown = run([places.wordcode, "model", str(model_file)]).stdout
        expect(f"fingerprint:  {fingerprint}" in shown, f"wordcode_add_model gives {fingerprint}")
        path = pathlib.Path(server.dir, "words")
        path.write_text("".join(f"{w}\n" for w in words))
        codes = run([places.wordcode, "encode", "--signed", "--model", str(model_file), "--from",
                     str(path)]).stdout.split("\n")[:-1]
        dump_and_restore(server, places, model_text, fingerprint, list(zip(words, codes)))
        check_refused(server, model_text, fingerprint)

    return with_staged_server(places, body)


if __name__ == "__main__":
    sys.exit(main())
