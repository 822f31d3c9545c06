#!/usr/bin/python3
"""The extension's update from a released version, and the module's check of
the extension's SQL, each on a server of its own with a staged installation
(staging.py), so that nothing is installed into the system's directories.

  update_test.py update PLACES --wordcode WORDCODE --source SOURCE
      --released VERSION --commit COMMIT --pg-config PG_CONFIG
      [--c-compiler CC --cxx-compiler CXX]
  update_test.py script-check PLACES --wordcode WORDCODE --version VERSION

PLACES as for extension_test.py.

update builds the released version's module from its commit of SOURCE's
repository (git archive into a temporary directory; only the module, and
only what it needs configured), installs it, makes a table with an
expression index and a generated column on wordcode_encode(name), then
installs this build and runs ALTER EXTENSION wordcode UPDATE: the index
passes amcheck's bt_index_check with heapallindexed, rows are found by code
through it, the stored codes are today's, and the extension's objects are
those of a fresh CREATE EXTENSION. A function that a view uses stays, with
a warning whose hint finishes the update. Where the repository does not hold
the commit (a shallow clone, or no clone), it says so and skips (77).

script-check installs scripts that declare another built-in model and
checks the refusal (SQLSTATE 55000, message and hint), in a new backend and
in a live one after another backend's ALTER EXTENSION UPDATE, and that a
script that declares none (as 0.3.0's) is served.
"""

import argparse
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree

from extension_test import (SKIP, Failure, expect, expect_equal, generated_words,  # noqa: E402
                            run, sql_text, wordcode_lines)
from staging import with_staged_server  # noqa: E402

# The declaration of the built-in model in a script, as the build writes it.
DECLARATION = re.compile(r"(CREATE FUNCTION wordcode_built_in_fingerprint\(\) RETURNS "
                         r"pg_catalog\.text\n"
                         r" *LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS \$\$ SELECT ')"
                         r"([0-9A-F]{8})(' \$\$;)")
HINT = ("The extension's SQL and its module are from different versions: run ALTER EXTENSION "
        "wordcode UPDATE, or install the module that matches the extension's SQL.")
ERROR_OF = ("CREATE FUNCTION error_of(statement text) RETURNS text LANGUAGE plpgsql AS $$ "
            "DECLARE state text; message text; hint text; "
            "BEGIN EXECUTE statement; RETURN 'no error'; "
            "EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS state = RETURNED_SQLSTATE, "
            "message = MESSAGE_TEXT, hint = PG_EXCEPTION_HINT; "
            "RETURN state || ': ' || message || ' HINT: ' || hint; END $$;")
# Every function of the extension, once with the built-in model and once
# with a model, where it takes one.
CALLS = ["wordcode_encode('apple')", "wordcode_encode('apple', 'american-english-0.1')",
         "wordcode_decode(0)", "wordcode_decode(0, 'american-english-0.1')",
         "wordcode_exact('apple')", "wordcode_exact('apple', 'american-english-0.1')",
         "wordcode_fits('apple')", "wordcode_fits('apple', 'american-english-0.1')",
         "wordcode_hex(0)", "wordcode_code('0')", "wordcode_fingerprint()",
         "wordcode_fingerprint('american-english-0.1')"]
CALLS_IN_ONE_ROW = "SELECT " + ", ".join(CALLS) + ";"
# What the extension holds, each function with everything a fresh install
# and an update must agree on.
MEMBERS = """
SELECT pg_describe_object(d.classid, d.objid, d.objsubid),
       concat_ws(' ', p.provolatile, p.proisstrict, p.proparallel, p.proargnames,
                 pg_get_function_result(p.oid), l.lanname, p.prosrc, p.probin, p.procost,
                 p.proleakproof, p.prosecdef, p.proconfig),
       obj_description(d.objid, d.classid::regclass::name)
  FROM pg_depend d JOIN pg_extension e ON d.refobjid = e.oid
  LEFT JOIN pg_proc p ON d.classid = 'pg_proc'::regclass AND p.oid = d.objid
  LEFT JOIN pg_language l ON l.oid = p.prolang
 WHERE d.refclassid = 'pg_extension'::regclass AND d.deptype = 'e' AND e.extname = 'wordcode'
 ORDER BY 1;
SELECT extversion, extrelocatable, extnamespace::regnamespace FROM pg_extension
 WHERE extname = 'wordcode';
"""
# Every function that codes; those that store a model (wordcode_add_model
# and the triggers of wordcode_models) write, so they are none of these.
NOT_IMMUTABLE_STRICT_PARALLEL_SAFE = """
SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid
  JOIN pg_extension e ON d.refobjid = e.oid
 WHERE d.classid = 'pg_proc'::regclass AND d.deptype = 'e' AND e.extname = 'wordcode'
   AND p.proname <> 'wordcode_add_model' AND p.prorettype <> 'trigger'::regtype
   AND NOT (p.provolatile = 'i' AND p.proisstrict AND p.proparallel = 's');
"""


def rows(server, sql, database):
    return server.psql(sql, database).split("\n")[:-1]


def psql_with_messages(server, sql, database):
    """What psql prints, standard error (the server's notices) included."""
    result = server.command("psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", server.dir,
                            "-U", "wordcode", "-d", database, input=sql,
                            stderr=subprocess.STDOUT, check=False)
    if result.returncode != 0:
        raise Failure(f"psql failed on:\n{sql[:2000]}\n{result.stdout}")
    return result.stdout


def members(server, database):
    return rows(server, MEMBERS, database)


def fresh_members(server):
    server.psql("CREATE DATABASE fresh;", "postgres")
    server.psql("CREATE EXTENSION wordcode;", "fresh")
    wrong = server.psql(NOT_IMMUTABLE_STRICT_PARALLEL_SAFE, "fresh")
    expect(wrong == "", f"not IMMUTABLE STRICT PARALLEL SAFE:\n{wrong}")
    return members(server, "fresh")


# The released version: its module built from its commit.

def released_source(places, work):
    """The released version's sources in work/source, or None (said why) when
    the repository does not hold its commit."""
    source = pathlib.Path(places.source).resolve()
    try:
        top = run(["git", "-C", str(source), "rev-parse", "--show-toplevel"], check=False)
        held = run(["git", "-C", str(source), "cat-file", "-e", f"{places.commit}^{{commit}}"],
                   check=False).returncode == 0
    except FileNotFoundError:
        print("skipped: git is not installed")
        return None
    if top.returncode != 0 or pathlib.Path(top.stdout.strip()).resolve() != source:
        print(f"skipped: {source} is not a clone: nothing to update from "
              f"({top.stderr.strip() or 'its clone is ' + top.stdout.strip()})")
        return None
    if not held:
        print(f"skipped: the clone does not hold commit {places.commit} of {places.released} "
              "(a shallow clone?): nothing to update from")
        return None
    archive = subprocess.run(["git", "-C", str(source), "archive", "--format=tar",
                              places.commit], stdout=subprocess.PIPE, check=True, timeout=120)
    target = pathlib.Path(work) / "source"
    with tarfile.open(fileobj=io.BytesIO(archive.stdout)) as tar:
        tar.extractall(target)
    return target


def build_released_module(places, source, work):
    """Configures the released sources with the PostgreSQL module only (no
    tests, benchmarks, SQLite extension or playground) and builds the module."""
    build = pathlib.Path(work) / "build"
    configure = ["cmake", "-S", str(source), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                 "-DWORDCODE_TESTS=OFF", "-DWORDCODE_POSTGRESQL=ON",
                 f"-DWORDCODE_PG_CONFIG={places.pg_config}",
                 "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                 "-DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON",
                 "-DWORDCODE_EMCC=WORDCODE_EMCC-NOTFOUND"]
    for language, compiler in [("C", places.c_compiler), ("CXX", places.cxx_compiler)]:
        if compiler:
            configure.append(f"-DCMAKE_{language}_COMPILER={compiler}")
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(4, os.cpu_count() or 1))
    for command in [configure, ["cmake", "--build", str(build), "-j", jobs,
                                "--target", "wordcode_postgresql"]]:
        result = run(command, check=False, timeout=900, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise Failure(f"building {places.released}: {' '.join(command)} failed:\n"
                          + result.stdout[-5000:])
    return build


# The update.

def make_table(server, words):
    server.psql("CREATE TABLE names (id int PRIMARY KEY, name text NOT NULL, "
                "code integer GENERATED ALWAYS AS (wordcode_encode(name)) STORED);"
                "CREATE INDEX names_code ON names (wordcode_encode(name));"
                "INSERT INTO names (id, name) VALUES "
                + ",".join(f"({i}, {sql_text(w)})" for i, w in enumerate(words)) + ";"
                "ANALYZE names;", "updated")


def stored(server, database="updated"):
    return rows(server, "SELECT code, wordcode_decode(code) FROM names ORDER BY id;", database)


def check_lookups(server, places, work, words):
    """Every row looks up those of its code through the index."""
    lookup = ("SELECT n.id, ARRAY(SELECT m.id FROM names m WHERE wordcode_encode(m.name) = n.code "
              "ORDER BY m.id) FROM names n ORDER BY n.id")
    plan = server.psql(f"SET enable_seqscan = off; EXPLAIN {lookup};", "updated")
    expect(re.search(r"Index (Only )?Scan using names_code|Bitmap Index Scan on names_code", plan),
           f"the lookup by code does not use the index:\n{plan}")
    codes = wordcode_lines(places, "encode", words, work, "--signed")
    wanted = [f"{i}|{{{','.join(str(j) for j, d in enumerate(codes) if d == c)}}}"
              for i, c in enumerate(codes)]
    found = rows(server, f"SET enable_seqscan = off; {lookup};", "updated")
    expect_equal(found, wanted, "the rows each code finds through the index")
    return codes


def check_update(server, staged, places, work, words):
    before = stored(server)
    staged.install_this_build()
    # Until the update, this module serves the released SQL as its own did.
    expect_equal(stored(server), before, f"{places.released}'s SQL with this module")
    expect_equal(rows(server, "SELECT wordcode_encode(name) FROM names ORDER BY id;", "updated"),
                 [row.split("|")[0] for row in before], f"{places.released}'s SQL with this module")
    server.psql("ALTER EXTENSION wordcode UPDATE;", "updated")
    version = server.psql("SELECT extversion FROM pg_extension WHERE extname = 'wordcode';",
                          "updated")
    expect_equal([version], [f"{places.version}\n"], "extversion after ALTER EXTENSION UPDATE")
    server.psql("CREATE EXTENSION amcheck; SELECT bt_index_check('names_code', true);", "updated")
    codes = check_lookups(server, places, work, words)
    expect_equal([row.split("|")[0] for row in stored(server)], codes,
                 "the generated column's stored codes against today's")
    expect_equal(stored(server), before, "stored codes and their texts after the update")
    expect_equal(members(server, "updated"), fresh_members(server),
                 "the updated extension's objects against a fresh CREATE EXTENSION's")


def check_kept_function(server, places):
    """A view on wordcode_decode(integer) keeps it through the update; the
    hint's steps then leave what a fresh install has."""
    database = "kept"
    server.psql(f"CREATE DATABASE {database};", "postgres")
    server.psql(f"CREATE EXTENSION wordcode VERSION {sql_text(places.released)};"
                "CREATE TABLE coded (code integer); INSERT INTO coded "
                "SELECT wordcode_encode(w) FROM unnest(ARRAY['apple', 'pear']) w;"
                "CREATE VIEW shown AS SELECT wordcode_decode(code) AS text FROM coded;", database)
    printed = psql_with_messages(server, "ALTER EXTENSION wordcode UPDATE;", database)
    # Named in full: the update resolves names in pg_catalog only.
    wanted = ("WARNING:  public.wordcode_decode(integer) stays beside "
              "public.wordcode_decode(bigint), since rule _RETURN on view public.shown uses it"
              "\nHINT:  Once they use the bigint "
              "form (give wordcode_decode a bigint: code::bigint), drop it: ALTER EXTENSION "
              "wordcode DROP FUNCTION public.wordcode_decode(integer); DROP FUNCTION "
              "public.wordcode_decode(integer);\n")
    expect_equal([printed], [wanted], "the update's warning about a function a view uses")
    expect_equal(rows(server, "SELECT text FROM shown;", database), ["apple", "pear"],
                 "the view on the kept function")
    server.psql("CREATE OR REPLACE VIEW shown AS SELECT wordcode_decode(code::bigint) AS text "
                "FROM coded; ALTER EXTENSION wordcode DROP FUNCTION wordcode_decode(integer);"
                "DROP FUNCTION wordcode_decode(integer);", database)
    expect_equal(rows(server, "SELECT text FROM shown;", database), ["apple", "pear"],
                 "the view on the bigint form")
    expect_equal(members(server, database), members(server, "fresh"),
                 "the extension's objects once the hint is followed")


def update(places):
    work = tempfile.mkdtemp(prefix="wordcode-pg-update-")
    try:
        source = released_source(places, work)
        if source is None:
            return SKIP
        build = build_released_module(places, source, work)
        words = generated_words(2000, seed=31)

        def body(server, staged):
            server.psql("CREATE DATABASE updated;", "postgres")
            server.psql(f"CREATE EXTENSION wordcode VERSION {sql_text(places.released)};",
                        "updated")
            make_table(server, words)
            check_update(server, staged, places, work, words)
            check_kept_function(server, places)
            print(f"update: {places.released} to {places.version} with {len(words)} rows: the "
                  "index passes bt_index_check and finds every row by code, stored codes are "
                  "today's, the objects a fresh install's; a view keeps its function")

        return with_staged_server(places, body, lambda staged: staged.install_component(build))
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The check of the script.

def own_fingerprint(places):
    return json.loads(run([places.wordcode, "model", "--json"]).stdout)["fingerprint"]


def stage_test_scripts(staged, places, other):
    """Versions of the extension whose scripts declare another built-in model
    (1.0.0-other-model) or none (1.0.0-undeclared), and the updates between."""
    script = (pathlib.Path(places.build_dir) / "postgresql" / places.script).read_text()
    declaration = DECLARATION.search(script)
    expect(declaration, f"{places.script} declares no built-in model")

    def declaring(fingerprint, text):
        return DECLARATION.sub(lambda m: m.group(1) + fingerprint + m.group(3), text)

    replacing = declaration.group(0).replace("CREATE FUNCTION", "CREATE OR REPLACE FUNCTION", 1)
    other_version, own = f"{places.version}-other-model", places.version
    scripts = {
        f"wordcode--{other_version}.sql": declaring(other, script),
        f"wordcode--{own}--{other_version}.sql": declaring(other, declaration.group(0)).replace(
            "CREATE FUNCTION", "CREATE OR REPLACE FUNCTION", 1),
        f"wordcode--{other_version}--{own}.sql": replacing,
        f"wordcode--{own}--{own}-undeclared.sql": "DROP FUNCTION wordcode_built_in_fingerprint();",
    }
    for name, text in scripts.items():
        (staged.extension_dir() / name).write_text(text)
    return other_version


def refusal(places, declared, own):
    return (f"55000: the wordcode extension's SQL declares built-in model {declared}, but its "
            f"module (wordcode {places.version}) codes with built-in model {own} HINT: {HINT}")


def check_refused(server, database, places, other, own):
    got = rows(server, "".join(f"SELECT error_of({sql_text('SELECT ' + call)});\n"
                                 for call in CALLS), database)
    expect_equal(got, [refusal(places, other, own)] * len(CALLS),
                 f"the functions in a database whose script declares {other}")


def script_check(places):
    own = own_fingerprint(places)
    other = f"{int(own, 16) ^ 0xFFFFFFFF:08X}"

    def body(server, staged):
        other_version = stage_test_scripts(staged, places, other)
        for database in ["checks", "other"]:
            server.psql(f"CREATE DATABASE {database};", "postgres")
        # This build's script declares the module's built-in model.
        server.psql("CREATE EXTENSION wordcode;", "checks")
        declared = rows(server, "SELECT wordcode_built_in_fingerprint(), wordcode_fingerprint();",
                                  "checks")
        expect_equal(declared, [f"{own}|{own}"], "the script's declaration, the module's model")
        wrong = server.psql(NOT_IMMUTABLE_STRICT_PARALLEL_SAFE, "checks")
        expect(wrong == "", f"not IMMUTABLE STRICT PARALLEL SAFE:\n{wrong}")
        # A script that declares another is refused, and served once updated,
        # in the same backend.
        server.psql(f"CREATE EXTENSION wordcode VERSION {sql_text(other_version)}; {ERROR_OF}",
                    "other")
        check_refused(server, "other", places, other, own)
        served = rows(server, "SELECT error_of('SELECT wordcode_encode(''apple'')');"
                      f"ALTER EXTENSION wordcode UPDATE; {CALLS_IN_ONE_ROW}", "other")
        expect_equal(served, [refusal(places, other, own)]
                     + rows(server, CALLS_IN_ONE_ROW, "checks"),
                     "served once updated, in the same backend")
        # A live backend that has served sees another's update at its next
        # statement, and a script that declares none is served.
        connection = sql_text(f"host={server.dir} dbname=checks user=wordcode")
        session = rows(server, 
            f"CREATE EXTENSION dblink; {ERROR_OF}\n"
            f"SELECT wordcode_hex(wordcode_encode('apple'));\n"
            f"SELECT dblink_exec({connection}, "
            f"{sql_text(f'ALTER EXTENSION wordcode UPDATE TO {sql_text(other_version)}')});\n"
            f"SELECT error_of('SELECT wordcode_encode(''apple'')');\n"
            f"SELECT dblink_exec({connection}, "
            f"{sql_text(f'ALTER EXTENSION wordcode UPDATE TO {sql_text(places.version)}')});\n"
            f"SELECT wordcode_hex(wordcode_encode('apple'));\n"
            f"ALTER EXTENSION wordcode UPDATE TO {sql_text(places.version + '-undeclared')};\n"
            f"SELECT wordcode_hex(wordcode_encode('apple'));\n", "checks")
        apple = wordcode_lines(places, "encode", ["apple"], staged.root)[0]
        expect_equal(session, [apple, "ALTER EXTENSION", refusal(places, other, own),
                               "ALTER EXTENSION", apple, apple],
                     "a live backend across other backends' updates")
        # A function of the declaring name that is not the extension's own
        # declares nothing, and is never run: here it would make its owner,
        # who may create functions in the extension's schema, a superuser.
        planted = rows(server,
            "CREATE ROLE planter; GRANT CREATE ON SCHEMA public TO planter; SET ROLE planter;\n"
            "CREATE FUNCTION public.wordcode_built_in_fingerprint() RETURNS text LANGUAGE sql "
            f"AS $$ ALTER ROLE planter SUPERUSER; SELECT {sql_text(other)} $$; RESET ROLE;\n"
            "SELECT wordcode_hex(wordcode_encode('apple'));\n"
            "SELECT rolsuper FROM pg_roles WHERE rolname = 'planter';\n", "checks")
        expect_equal(planted, [apple, "f"], "a declaring function planted beside the extension's")
        print(f"script check: a script that declares {other} is refused (55000, with the hint) "
              f"by every function, in a new backend and a live one, and served once updated; "
              f"one that declares none is served, and a function planted under the declaring "
              f"name is not run")

    return with_staged_server(places, body)



def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["update", "script-check"])
    for place in ["bindir", "pkglibdir", "sharedir", "build-dir", "module", "script", "wordcode",
                  "version"]:
        parser.add_argument(f"--{place}", required=True)
    for option in ["source", "released", "commit", "pg-config", "c-compiler", "cxx-compiler"]:
        parser.add_argument(f"--{option}")
    places = parser.parse_args()
    if places.mode == "update":
        if not (places.source and places.released and places.commit and places.pg_config):
            parser.error("update needs --source, --released, --commit and --pg-config")
        return update(places)
    return script_check(places)


if __name__ == "__main__":
    sys.exit(main())
