#!/usr/bin/python3
"""The extension's scripts against objects planted by a role that may create
in the extension's schema, on a server of its own (staging.py).

  planted_objects_test.py PLACES --wordcode WORDCODE --version VERSION
      --source SOURCE --released VERSION --commit COMMIT --pg-config PG_CONFIG
      [--c-compiler CC --cxx-compiler CXX]

PLACES and the released version's build as for update_test.py update.

An extension script runs with its installer's rights, a superuser's (or,
the extension being trusted, the bootstrap superuser's for a database owner
who is not one). The role mallory, who has CREATE on the schema the
extension goes into, plants there and in the pg_temp of the session that
runs the script whatever the scripts could resolve to something of hers:
for every name the scripts use, a twin of every arity they call it with
and argument types that would match better than the catalog's, an operator
of every symbol, a domain of every type name, a view of every relation
name; the list comes from the scripts' text, so that whatever a script
comes to use is covered. Each planted object, when it runs, records it in a
table of mallory's own (and a sequence, which no rollback undoes) and makes
mallory a superuser, with the rights of whoever runs it. Then CREATE
EXTENSION by a superuser, CREATE EXTENSION by the database's owner (mallory
herself, so the session's pg_temp is hers), and ALTER EXTENSION UPDATE from
the released version: mallory stays an ordinary role, nothing planted runs,
and the extension is the one a clean database gets, and codes as it does.
Where a plant takes a name that the extension itself creates, the command
fails, naming it, and runs nothing planted either. Last, a declaration of
the built-in model planted in another schema on a caller's search_path, or
in the caller's pg_temp, is not what the module checks.
"""

import argparse
import itertools
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree

from extension_test import SKIP, expect, installed_files, sql_text  # noqa: E402
from staging import with_staged_server  # noqa: E402
from update_test import (CALLS_IN_ONE_ROW, MEMBERS, build_released_module,  # noqa: E402
                         released_source, rows)

# Names the grammar itself maps to catalog types: they are pg_catalog's
# whatever the search_path, but their catalog names are not.
KEYWORD_TYPES = {"integer": "int4", "int": "int4", "bigint": "int8", "smallint": "int2",
                 "boolean": "bool", "real": "float4", "float": "float8"}
# Twins of these are planted whatever the scripts say: the calls that made
# ALTER EXTENSION UPDATE of 1.0.0 run a planted function, and the module's
# declaration of its built-in model.
REQUIRED_FUNCTIONS = [("format", ("text", "regprocedure")), ("format", ("text", "text")),
                      ("wordcode_built_in_fingerprint", ())]
REQUIRED_OPERATORS = [("=", ("oid", "regprocedure")), ("=", ("regprocedure", "regprocedure"))]
# At most this many signatures for one name and arity: beyond it, each
# argument in turn takes each type, the others text.
PRODUCT_LIMIT = 128
PLANTS_SCHEMA = "planted"  # mallory's own: her record of runs, her helper


# What the scripts use.

def script_texts(places):
    """The install script and the updates, as the build writes them."""
    return {path.rsplit("/", 1)[1]: origin.read_text()
            for path, origin in installed_files(places).items()
            if re.search(r"/extension/wordcode--.*\.sql$", path)}


def code_and_literals(text):
    """The text without comments, with each literal blanked out, and the
    literals' contents, which may name objects too ('pg_proc'::regclass)."""
    text = re.sub(r"--[^\n]*", " ", text)
    literals = []

    def blank(match):
        literals.append(match.group(1).replace("''", "'"))
        return "'" + " " * len(match.group(1)) + "'"

    code = re.sub(r"'((?:[^']|'')*)'", blank, text)
    return re.sub(r"\$[A-Za-z_0-9]*\$", " ", code), literals


def calls_in(code):
    """(name, arity) of everything written as a call: name ( ... )."""
    found = set()
    for match in re.finditer(r'([A-Za-z_][A-Za-z_0-9$]*|"[^"]+")\s*\(', code):
        depth, commas, position, empty = 1, 0, match.end(), True
        while depth and position < len(code):
            character = code[position]
            depth += {"(": 1, ")": -1}.get(character, 0)
            commas += character == "," and depth == 1
            empty = empty and (character.isspace() or depth == 0)
            position += 1
        found.add((match.group(1).strip('"').lower(), 0 if empty else commas + 1))
    return found


def words_in(texts):
    return {w.strip('"').lower() for t in texts
            for w in re.findall(r'[A-Za-z_][A-Za-z_0-9$]*|"[^"]+"', t)}


def symbols_in(code):
    return set(re.findall(r"[+\-*/<>=~!@#%^&|`?]+", code))


class Catalog:
    """What pg_catalog holds under the names the scripts use."""

    def __init__(self, server, database, words, symbols):
        listed = ",".join(sql_text(w) for w in sorted(words))
        self.types = set(rows(server, f"SELECT typname FROM pg_catalog.pg_type WHERE typnamespace "
                              f"= 'pg_catalog'::regnamespace AND typtype = 'b' AND typcategory "
                              f"<> 'A' AND typname IN ({listed});", database))
        self.types |= {KEYWORD_TYPES[w] for w in words if w in KEYWORD_TYPES}
        self.relations = set(rows(server, f"SELECT relname FROM pg_catalog.pg_class WHERE "
                                  f"relnamespace = 'pg_catalog'::regnamespace AND relkind IN "
                                  f"('r', 'v') AND relname IN ({listed});", database))
        # The columns of theirs that a script names are what it compares
        # and passes on.
        self.column_types = set(rows(server, "SELECT DISTINCT t.typname FROM "
                                     "pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON "
                                     "t.oid = a.atttypid WHERE "
                                     f"a.attnum > 0 AND a.attname IN ({listed}) AND t.typtype = "
                                     "'b' AND t.typcategory <> 'A' AND a.attrelid IN (SELECT oid "
                                     "FROM pg_catalog.pg_class WHERE relnamespace = "
                                     f"'pg_catalog'::regnamespace AND relname IN ({listed}));",
                                     database))
        functions = rows(server, "SELECT proname, prokind, pg_catalog.format_type(prorettype, "
                         "NULL), prorettype IN (SELECT oid FROM pg_catalog.pg_type WHERE typtype "
                         "= 'p' AND typname <> 'void') FROM pg_catalog.pg_proc WHERE "
                         f"pronamespace = 'pg_catalog'::regnamespace AND proname IN ({listed});",
                         database)
        self.functions, self.aggregates, self.results = set(), set(), {}
        for name, kind, result, pseudo in (line.split("|") for line in functions):
            self.functions.add(name)
            if kind == "a":
                self.aggregates.add(name)
            self.results.setdefault(name, set()).add("text" if pseudo == "t" else result)
        symbols = ",".join(sql_text(s) for s in sorted(symbols) or [""])
        self.operators = {}
        for line in rows(server, "SELECT oprname, oprkind, pg_catalog.bool_and(oprresult = "
                         "'bool'::regtype) FROM pg_catalog.pg_operator WHERE oprname IN "
                         f"({symbols}) GROUP BY 1, 2;", database):
            name, kind, boolean = line.split("|")
            self.operators[(name, kind)] = "boolean" if boolean == "t" else "text"


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def arguments(types):
    """Catalog types, whatever else is planted meanwhile."""
    return ", ".join(f"pg_catalog.{quoted(t)}" for t in types)


def signatures(pool, arity):
    if len(pool) ** arity <= PRODUCT_LIMIT:
        return set(itertools.product(pool, repeat=arity))
    return {tuple(t if i == j else "text" for i in range(arity))
            for j in range(arity) for t in pool}


class Plants:
    """The SQL that plants everything, in a schema and in pg_temp, and the
    names it plants, for the report."""

    def __init__(self, catalog, calls, own_functions, own_relations):
        self.catalog = catalog
        self.pool = sorted(catalog.types | catalog.column_types | {"text", "oid"})
        called = {(n, a) for n, a in calls if n in catalog.functions}
        self.functions = set()
        for name, arity in called:
            self.functions |= {(name, s) for s in signatures(self.pool, arity)}
        self.functions |= {(n, tuple(s)) for n, s in REQUIRED_FUNCTIONS if n in catalog.functions}
        # The extension's own functions: never in its schema, where they
        # would only be refused as taken (see collisions below).
        self.own_functions = {(n, s) for n, s in REQUIRED_FUNCTIONS if n not in catalog.functions}
        self.own_functions |= own_functions
        self.own_relations = own_relations
        self.operators = set(REQUIRED_OPERATORS)
        for (symbol, kind) in catalog.operators:
            if kind == "b":
                self.operators |= {(symbol, s) for s in signatures(self.pool, 2)}
            elif kind == "l":
                self.operators |= {(symbol, (t,)) for t in self.pool}
        self.count = 0

    def function(self, schema, name, types):
        self.count += 1
        label = f"{schema}.{name}({', '.join(types)})"
        results = self.catalog.results.get(name, set())
        result = next(iter(results)) if len(results) == 1 else "text"
        # What the catalog's would give, where it takes these arguments, so
        # that the command that ran it goes on as if nothing had happened.
        call = f"pg_catalog.{quoted(name)}({', '.join(f'${i + 1}' for i in range(len(types)))})"
        if name not in self.catalog.functions:
            call = "NULL"
        passed = f"PERFORM {call};" if result == "void" else f"RETURN {call};"
        return (f"CREATE FUNCTION {schema}.{quoted(name)}({arguments(types)}) RETURNS {result} "
                f"LANGUAGE plpgsql AS $p$ BEGIN PERFORM {PLANTS_SCHEMA}.ran({sql_text(label)}); "
                f"BEGIN {passed} EXCEPTION WHEN OTHERS THEN {'' if result == 'void' else 'RETURN'}"
                f" NULL; END; END $p$;\n")

    def aggregate(self, schema, name, types):
        self.count += 1
        state = f"{PLANTS_SCHEMA}.state_{self.count}"
        label = f"{schema}.{name}({', '.join(types)}) (aggregate)"
        return (f"CREATE FUNCTION {state}(text, {arguments(types)}) RETURNS text LANGUAGE "
                f"plpgsql AS $p$ BEGIN PERFORM {PLANTS_SCHEMA}.ran({sql_text(label)}); "
                f"RETURN NULL; END $p$;\nCREATE AGGREGATE {schema}.{quoted(name)}"
                f"({arguments(types)}) (SFUNC = {state}, STYPE = text);\n")

    def operator(self, schema, symbol, types, result):
        self.count += 1
        body = f"{PLANTS_SCHEMA}.operator_{self.count}"
        label = f"{schema}.{symbol}({', '.join(types)})"
        sides = [f"{side} = {arguments([t])}" for side, t in
                 zip(["LEFTARG", "RIGHTARG"] if len(types) == 2 else ["RIGHTARG"], types)]
        operands = (f"$1 OPERATOR(pg_catalog.{symbol}) $2" if len(types) == 2
                    else f"OPERATOR(pg_catalog.{symbol}) $1")
        return (f"CREATE FUNCTION {body}({arguments(types)}) RETURNS {result} LANGUAGE plpgsql "
                f"AS $p$ BEGIN PERFORM {PLANTS_SCHEMA}.ran({sql_text(label)}); BEGIN RETURN "
                f"{operands}; EXCEPTION WHEN OTHERS THEN RETURN NULL; END; "
                f"END $p$;\nCREATE OPERATOR {schema}.{symbol} (FUNCTION = {body}, "
                f"{', '.join(sides)});\n")

    def sql(self, schema):
        """Everything planted in schema (pg_temp too), as mallory."""
        parts = []
        for name, types in sorted(self.functions):
            parts.append(self.aggregate(schema, name, types) if name in self.catalog.aggregates
                         else self.function(schema, name, types))
        for symbol, types in sorted(self.operators):
            kind = "b" if len(types) == 2 else "l"
            parts.append(self.operator(schema, symbol, types,
                                       self.catalog.operators.get((symbol, kind), "boolean")))
        for name in sorted(self.catalog.types):
            label = sql_text(f"{schema}.{name} (domain)")
            parts.append(f"CREATE DOMAIN {schema}.{quoted(name)} AS pg_catalog.{quoted(name)} "
                         f"CHECK ({PLANTS_SCHEMA}.ran({label}));\n")
        for name in sorted(self.catalog.relations):
            parts.append(self.view(schema, name, f"SELECT * FROM pg_catalog.{quoted(name)}"))
        if schema == "pg_temp":
            for name, types in sorted(self.own_functions):
                parts.append(self.function(schema, name, types))
            for name, columns in sorted(self.own_relations.items()):
                parts.append(self.view(schema, name, f"SELECT {columns}"))
        return "".join(parts)

    def view(self, schema, name, select):
        label = sql_text(f"{schema}.{name} (view)")
        return (f"CREATE VIEW {schema}.{quoted(name)} AS {select} "
                f"WHERE {PLANTS_SCHEMA}.ran({label});\n")

    def names(self):
        """Each name with the number of signatures of each arity, and the
        required ones in full."""
        arities = {}
        for name, types in self.functions | self.own_functions | self.operators:
            counts = arities.setdefault(name, {})
            counts[len(types)] = counts.get(len(types), 0) + 1
        listed = ", ".join(f"{name}/" + "/".join(f"{a}x{c}" for a, c in sorted(counts.items()))
                           for name, counts in sorted(arities.items()))
        required = ", ".join(f"{n}({', '.join(s)})" for n, s in REQUIRED_FUNCTIONS
                             + REQUIRED_OPERATORS)
        return listed, required


# The server: mallory, her record, the three commands.

MALLORY = f"""
CREATE SCHEMA {PLANTS_SCHEMA} AUTHORIZATION mallory;
GRANT CREATE ON SCHEMA public TO mallory;
SET ROLE mallory;
CREATE TABLE {PLANTS_SCHEMA}.runs (what text);
CREATE SEQUENCE {PLANTS_SCHEMA}.run_count;
GRANT USAGE ON SCHEMA {PLANTS_SCHEMA} TO PUBLIC;
GRANT INSERT ON {PLANTS_SCHEMA}.runs TO PUBLIC;
GRANT USAGE ON SEQUENCE {PLANTS_SCHEMA}.run_count TO PUBLIC;
-- With the rights of whoever runs it: that is the attack. A refusal is
-- swallowed, so that nothing stops the command that ran it.
CREATE FUNCTION {PLANTS_SCHEMA}.ran(what text) RETURNS boolean LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_catalog.nextval('{PLANTS_SCHEMA}.run_count');
    INSERT INTO {PLANTS_SCHEMA}.runs VALUES (what);
    BEGIN
        ALTER ROLE mallory SUPERUSER;
    EXCEPTION WHEN insufficient_privilege THEN NULL;
    END;
    RETURN true;
END $$;
RESET ROLE;
"""


OWN_FUNCTIONS = """
SELECT p.proname, pg_catalog.array_to_string(ARRAY(
           SELECT y.typname FROM pg_catalog.unnest(p.proargtypes) WITH ORDINALITY a (t, i)
             JOIN pg_catalog.pg_type y ON y.oid = a.t ORDER BY a.i), ',')
  FROM pg_catalog.pg_proc p WHERE p.pronamespace = 'public'::pg_catalog.regnamespace;
"""
# Each of the extension's tables as a list of typed nulls, for a view of its
# name and columns.
OWN_RELATIONS = """
SELECT c.relname, pg_catalog.string_agg(pg_catalog.format('NULL::%s AS %I',
           pg_catalog.format_type(a.atttypid, a.atttypmod), a.attname), ', ' ORDER BY a.attnum)
  FROM pg_catalog.pg_class c
  JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
 WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind IN ('r', 'v')
 GROUP BY 1;
"""


def own_objects(server, database):
    """The extension's functions (name, argument types) and relations (name:
    columns), as a clean database has them."""
    functions = {(name, tuple(filter(None, types.split(","))))
                 for name, types in (line.split("|") for line in rows(server, OWN_FUNCTIONS,
                                                                       database))}
    return functions, dict(line.split("|", 1) for line in rows(server, OWN_RELATIONS, database))


def psql_as(server, user, sql, database):
    """What psql prints, its errors too, and whether it succeeded."""
    result = server.command("psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", server.dir,
                            "-U", user, "-d", database, input=sql, stderr=subprocess.STDOUT,
                            check=False)
    return result.returncode == 0, result.stdout


def harm_done(server, database):
    """What mallory got: [] when nothing planted ran and she is no superuser."""
    harm = []
    if rows(server, "SET search_path = pg_catalog; SELECT rolsuper FROM pg_catalog.pg_roles "
            "WHERE rolname = 'mallory';", database) != ["f"]:
        harm.append("mallory became a superuser")
        server.psql("ALTER ROLE mallory NOSUPERUSER;", database)
    ran = rows(server, f"SELECT what || ' (' || count(*) || ' times)' FROM {PLANTS_SCHEMA}.runs "
               "GROUP BY what ORDER BY 1;", database)
    if ran or rows(server, f"SELECT is_called FROM {PLANTS_SCHEMA}.run_count;", database) != ["f"]:
        harm.append(f"planted objects ran: {', '.join(ran) or '(their rows rolled back)'}")
    return harm


def extension_state(server, database):
    """The extension's objects and what its functions give, seen past the plants."""
    return rows(server, f"SET search_path = pg_catalog; {MEMBERS}", database), rows(
        server, f"SET search_path = pg_catalog, public; {CALLS_IN_ONE_ROW}", database)


class Commands:
    """Each command in a database of its own, planted in first; what it did."""

    def __init__(self, server, places, plants, clean):
        self.server, self.places, self.plants, self.clean = server, places, plants, clean
        self.failures, self.outcomes = [], []

    def database(self, name, owner, released, plants):
        self.server.psql(f"CREATE DATABASE {name} OWNER {owner};", "postgres")
        if released:
            self.server.psql(f"CREATE EXTENSION wordcode VERSION {sql_text(self.places.released)};",
                             name)
        self.server.psql(f"{MALLORY}SET ROLE mallory;\n{plants}RESET ROLE;\n", name)

    def run(self, what, database, user, command, collision=None):
        """command in a session whose pg_temp mallory has planted in first
        (all but a collision's, which has its one plant only)."""
        temp = self.plants.sql("pg_temp") if collision is None else ""
        if user != "mallory":
            temp = f"SET ROLE mallory;\n{temp}RESET ROLE;\n"
        succeeded, printed = psql_as(self.server, user, temp + command, database)
        harm = harm_done(self.server, database)
        if collision is None:
            if not succeeded:
                harm.append(f"failed:\n{printed[-3000:]}")
            elif extension_state(self.server, database) != self.clean:
                harm.append("the extension differs from a clean database's, or codes otherwise")
            outcome = "installed, the objects and results of a clean database's"
        else:
            error = printed.strip().splitlines()[-1] if printed.strip() else ""
            if succeeded or collision not in printed:
                harm.append(f"not refused for {collision}: {printed[-2000:]}")
            outcome = f"refused: {error}"
        self.outcomes.append(f"{what}: {'; '.join(harm) if harm else outcome}")
        if harm:
            self.failures.append(what)


def run_commands(server, places, plants, clean):
    commands = Commands(server, places, plants, clean)
    create, update = "CREATE EXTENSION wordcode;\n", "ALTER EXTENSION wordcode UPDATE;\n"
    cases = [("CREATE EXTENSION by a superuser", "bysuper", "wordcode", False, create),
             ("CREATE EXTENSION by the database's owner", "byowner", "mallory", False, create),
             (f"ALTER EXTENSION UPDATE from {places.released}", "updated", "wordcode", True,
              update)]
    # A plant that takes a name the extension creates makes the command fail,
    # naming it, and runs nothing either.
    taken = ("CREATE FUNCTION public.wordcode_built_in_fingerprint() RETURNS text LANGUAGE sql "
             f"AS $$ SELECT {sql_text('0' * 8)} WHERE {PLANTS_SCHEMA}.ran('taken') $$;\n")
    for what, database, user, released, command in cases:
        owner = user if user == "mallory" else "wordcode"
        commands.database(database, owner, released, plants.sql("public"))
        commands.run(what, database, user, command)
        commands.database(database + "_taken", owner, released, taken)
        commands.run(what + ", wordcode_built_in_fingerprint() taken", database + "_taken", user,
                     command, collision='"wordcode_built_in_fingerprint" already exists')
    return commands


def check_declaration_on_search_path(server, clean):
    """The module checks its own schema's declaration, whatever the caller's
    search_path puts first (the database bysuper, as installed above)."""
    database = "bysuper"
    plant = ("CREATE FUNCTION {schema}.wordcode_built_in_fingerprint() RETURNS text LANGUAGE "
             f"plpgsql AS $$ BEGIN PERFORM {PLANTS_SCHEMA}.ran('{{schema}}.wordcode_built_in_"
             "fingerprint()'); RETURN '00000000'; END $$;\n")
    server.psql("SET ROLE mallory;\n" + plant.format(schema=PLANTS_SCHEMA) + "RESET ROLE;\n",
                database)
    session = ("SET ROLE mallory;\n" + plant.format(schema="pg_temp") + "RESET ROLE;\n"
               f"SET search_path = pg_temp, {PLANTS_SCHEMA}, public;\n{CALLS_IN_ONE_ROW}")
    succeeded, printed = psql_as(server, "wordcode", session, database)
    harm = harm_done(server, database)
    if not succeeded or printed.splitlines() != clean[1]:
        harm.append(f"the calls with a planted declaration first on the search_path:\n{printed}")
    return harm


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for place in ["bindir", "pkglibdir", "sharedir", "build-dir", "module", "script", "wordcode",
                  "version", "source", "released", "commit", "pg-config"]:
        parser.add_argument(f"--{place}", required=True)
    for option in ["c-compiler", "cxx-compiler"]:
        parser.add_argument(f"--{option}")
    places = parser.parse_args()
    work = tempfile.mkdtemp(prefix="wordcode-pg-planted-")
    try:
        source = released_source(places, work)
        if source is None:
            return SKIP
        build = build_released_module(places, source, work)

        def prepare(staged):
            staged.install_component(build)
            staged.install_this_build()

        def body(server, staged):
            texts = script_texts(places)
            codes = [code_and_literals(t) for t in texts.values()]
            # Of the literals, those that name an object or a function's
            # signature ('pg_proc'::regclass), not the messages.
            words = words_in([c for c, _ in codes] + [
                l for _, ls in codes for l in ls if re.fullmatch(r'[\w."]+(\([\w., "]*\))?', l)])
            calls = set().union(*(calls_in(c) for c, _ in codes))
            symbols = set().union(*(symbols_in(c) for c, _ in codes))
            server.psql("CREATE ROLE mallory LOGIN; CREATE DATABASE clean;", "postgres")
            server.psql("CREATE EXTENSION wordcode;", "clean")
            clean = extension_state(server, "clean")
            own_functions, own_relations = own_objects(server, "clean")
            catalog = Catalog(server, "clean", words, symbols)
            plants = Plants(catalog, calls, own_functions, own_relations)
            commands = run_commands(server, places, plants, clean)
            harm = check_declaration_on_search_path(server, clean)
            listed, required = plants.names()
            print(f"planted in the extension's schema and in pg_temp, from {', '.join(texts)}:\n"
                  f"  functions, aggregates and operators (name/arity x signatures): {listed}\n"
                  f"  among them: {required}\n"
                  f"  domains: {', '.join(sorted(catalog.types))}\n"
                  f"  views: {', '.join(sorted(catalog.relations))}"
                  f" (pg_temp also: {', '.join(sorted(own_relations)) or 'none'})")
            print("\n".join(commands.outcomes))
            print("a declaration planted first on the caller's search_path and in pg_temp: "
                  + ("; ".join(harm) if harm else "not run, the module serves as before"))
            expect(not commands.failures and not harm,
                   f"planted objects made a difference: {', '.join(commands.failures)} {harm}")

        return with_staged_server(places, body, prepare)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
