#!/usr/bin/python3
"""The PostgreSQL extension: its install rules, and its functions in a server.

  extension_test.py install-rules PLACES
  extension_test.py server PLACES --wordcode WORDCODE --session docs/sql.md
  extension_test.py measure PLACES [--rows N]

PLACES: --bindir, --pkglibdir, --sharedir (pg_config's), --build-dir,
--module (the built wordcode.so) and --script (the SQL script's name).

install-rules installs into DESTDIR trees only: a plain install stays in
its prefix, the postgresql component's goes where the server looks.

server and measure need the extension where the server finds it, in its own
directories. As root (as CI runs) they install it there with
`cmake --install BUILD --component postgresql`; otherwise they use what is
installed when it is this build's extension, and skip (77) when it is not.
They start PostgreSQL 15 from the installed binaries in a temporary
directory (initdb, then pg_ctl start on a Unix socket in that directory
only), as the user nobody when run as root since the server refuses to run
as root, and always stop it and remove the directory. While they run, they
hold a lock (LOCK_FILE) that every build tree's copy of them takes, so that
no other installs its extension under the server meanwhile.

server compares every function with wordcode, runs the psql session of
docs/sql.md and compares what it prints; measure prints the rows a second of
UPDATE t SET code = wordcode_encode(name) on N generated words.
"""

import argparse
import fcntl
import json
import os
import pathlib
import pwd
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 120  # seconds for any one command, well below ctest's limit
# A fixed path, the same for every build tree and user: the directories it
# guards are the system's.
LOCK_FILE = ("/run/lock" if os.path.isdir("/run/lock") else "/tmp") + "/wordcode-postgresql.lock"
MODEL_01 = "american-english-0.1"
# What a model's text stands for in the loader's messages.
TEXT_NAME = "model-text"
# The role of the documented session, no superuser, and the names that its
# model, users.model, is trained on.
CLERK = "clerk"
USERS = ["alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan", "judy",
         "mallory", "oscar", "peggy", "rupert", "sybil", "trent", "victor", "walter"]
SOURCE = pathlib.Path(__file__).resolve().parent.parent
FORMS_WITH_MODEL = [
    "wordcode_encode('a', {})",
    "wordcode_decode(0, {})",
    "wordcode_exact('a', {})",
    "wordcode_fits('a', {})",
    "wordcode_fingerprint({})",
]


class Failure(Exception):
    pass


def own_model(models_dir, row_of=0):
    """A sound model that is no shipped one: the 0.1 model with one row
    (the row_of-th that differs) of the 0.2 model's, and no comments, so that
    nothing of its file names it. Its last row is 0.1's, where the forger of
    tests/forged_twin.py finds twins."""
    first = pathlib.Path(models_dir, "american-english-0.1.model").read_text().split("\n")
    second = pathlib.Path(models_dir, "american-english-0.2.model").read_text().split("\n")
    rows = [n for n, line in enumerate(first) if line and not line.startswith(("#", "wordcode"))]
    differing = [n for n in rows[:-1] if first[n] != second[n]][row_of]
    mixed = [second[n] if n == differing else line for n, line in enumerate(first)]
    return "\n".join(line for line in mixed if not line.startswith("#"))


def run(command, **options):
    options.setdefault("timeout", TIMEOUT)
    options.setdefault("check", True)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, stdout=subprocess.PIPE, text=True, **options)


def expect(condition, what):
    if not condition:
        raise Failure(what)


def expect_equal(got, wanted, what):
    if got != wanted:
        lines = [f"{what}: differs"]
        for number, (a, b) in enumerate(zip(got, wanted)):
            if a != b:
                lines.append(f"  first at item {number}: got {a!r}, wanted {b!r}")
                break
        else:
            lines.append(f"  {len(got)} items, wanted {len(wanted)}")
        raise Failure("\n".join(lines))


def installed_files(places):
    """Where the postgresql component puts each file, and what it is."""
    source = pathlib.Path(__file__).resolve().parent.parent
    build = pathlib.Path(places.build_dir) / "postgresql"
    files = {
        f"{places.pkglibdir}/wordcode.so": pathlib.Path(places.module),
        f"{places.sharedir}/extension/wordcode.control": build / "wordcode.control",
        f"{places.sharedir}/extension/{places.script}": build / places.script,
    }
    # The updates from earlier versions, as the build writes them.
    for update in sorted(pathlib.Path(__file__).resolve().parent.glob("wordcode--*--*.sql")):
        files[f"{places.sharedir}/extension/{update.name}"] = build / update.name
    for model in sorted((source / "models").glob("*.model")):
        files[f"{places.sharedir}/wordcode/{model.stem}"] = model
    return files


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*") if not p.is_dir())


def check_install_rules(places, work):
    # The module stands alone: the static library is linked in.
    needed = run(["ldd", places.module]).stdout
    expect("libwordcode" not in needed, f"ldd names libwordcode:\n{needed}")

    plain = pathlib.Path(work) / "plain"
    run(["cmake", "--install", places.build_dir, "--prefix", "/prefix"],
        env=dict(os.environ, DESTDIR=str(plain)))
    outside = [f for f in files_under(plain) if not f.startswith("prefix/")]
    expect(outside == [], f"a plain install writes outside its prefix: {outside}")
    expect(files_under(plain) != [], "a plain install wrote nothing")

    component = pathlib.Path(work) / "component"
    run(["cmake", "--install", places.build_dir, "--component", "postgresql"],
        env=dict(os.environ, DESTDIR=str(component)))
    files = installed_files(places)
    expect_equal(files_under(component), sorted(f.lstrip("/") for f in files),
                 "the postgresql component's files")
    for path, origin in files.items():
        if not path.endswith(".so"):
            expect((component / path.lstrip("/")).read_bytes() == origin.read_bytes(),
                   f"{path} is not {origin}")
    print("install rules: a plain install stays in its prefix; the component installs "
          f"{len(files)} files where the server looks")


def install_extension(places):
    """Installs the extension as root, or says whether this build's is installed."""
    if os.geteuid() == 0:
        run(["cmake", "--install", places.build_dir, "--component", "postgresql"])
        return True
    for path, origin in installed_files(places).items():
        target = pathlib.Path(path)
        if not target.is_file() or target.read_bytes() != origin.read_bytes():
            print(f"skipped: {path} is not this build's; run as root to install the extension "
                  "(cmake --install BUILD --component postgresql)")
            return False
    return True


class Server:
    """PostgreSQL in a temporary directory, on a Unix socket there only."""

    def __init__(self, bindir):
        self.bindir = bindir
        # In /tmp whatever TMPDIR says: the socket's path there must stay
        # short (108 bytes at most) and the user nobody must reach it.
        self.dir = tempfile.mkdtemp(prefix="wordcode-pg-", dir="/tmp")
        self.as_user = []
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.dir, nobody.pw_uid, nobody.pw_gid)
            self.as_user = ["runuser", "-u", "nobody", "--"]
        self.data = f"{self.dir}/data"
        self.started = False

    def command(self, program, *arguments, **options):
        return run(self.as_user + [f"{self.bindir}/{program}", *arguments], cwd=self.dir,
                   env=dict(os.environ, LC_ALL="C", PGTZ="UTC"), **options)

    def start(self):
        self.command("initdb", "--no-sync", "--auth=trust", "--encoding=UTF8", "--locale=C",
                     "--username=wordcode", "-D", self.data)
        self.started = True
        self.command("pg_ctl", "-D", self.data, "-l", f"{self.dir}/log", "-w", "-t", "60",
                     "-o", f"-c listen_addresses='' -k {self.dir} -c fsync=off", "start")

    def stop(self):
        try:
            if self.started:
                self.command("pg_ctl", "-D", self.data, "-m", "fast", "-w", "-t", "60", "stop",
                             check=False)
        finally:
            shutil.rmtree(self.dir, ignore_errors=True)

    def log(self):
        try:
            return pathlib.Path(f"{self.dir}/log").read_text(errors="replace")
        except OSError:
            return ""

    def psql(self, sql, database="checks", *flags):
        """What psql prints for sql, unaligned and without headers unless flags say."""
        result = self.command("psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", self.dir,
                              "-U", "wordcode", "-d", database, *(flags or ("-At",)),
                              input=sql, check=False)
        if result.returncode != 0:
            raise Failure(f"psql failed on:\n{sql[:2000]}\n{result.stderr}")
        return result.stdout

    def rows(self, sql):
        return self.psql(sql).split("\n")[:-1]


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


def generated_words(count, seed):
    """Words of every kind the coder meets: its alphabet in both cases, other
    ASCII, UTF-8 letters, spaces at either end, the empty word."""
    rng = random.Random(seed)
    pieces = (list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$&@ ")
              + list("\"'%()*+,-./:;<=>?[\\]^_`{|}~\t") + ["é", "ß", "ü", "日本", "😀"])
    words = ["", "apple", "APPLE", "Zeus", "communication", "two words"]
    while len(words) < count:
        length = rng.choice([rng.randint(0, 6), rng.randint(0, 12), rng.randint(0, 30)])
        words.append("".join(rng.choice(pieces) for _ in range(length)))
    return words


def wordcode_lines(places, command, items, work, *options):
    path = pathlib.Path(work) / "items"
    path.write_text("".join(f"{item}\n" for item in items))
    result = run([places.wordcode, command, *options, "--from", str(path)], check=False)
    # check says 1 when a word does not fit; anything else is a fault.
    if result.returncode not in ((0, 1) if command == "check" else (0,)):
        raise Failure(f"wordcode {command} exits with {result.returncode}: {result.stderr}")
    return result.stdout.split("\n")[:-1]


def error_of(server, statement):
    """SQLSTATE: message of what the statement raises, from the server itself."""
    return server.rows(f"SELECT error_of({sql_text(statement)});")[0]


def loader_message(places, path):
    result = run([places.wordcode, "decode", "--model", path, "0"], check=False)
    expect(result.returncode == 2, f"wordcode takes {path}")
    return result.stderr.strip().removeprefix("wordcode: ")


def check_coding(server, places, work, words, model_file, trained_file):
    # The built-in model, one by name and one by its text: the SQL's last
    # argument, wordcode's option.
    trained = pathlib.Path(trained_file).read_text()
    for sql, options in [("", ()), (", " + sql_text(MODEL_01), ("--model", model_file)),
                         (", " + sql_text(trained), ("--model", trained_file))]:
        codes = server.rows(f"SELECT wordcode_encode(name{sql}) FROM words ORDER BY id;")
        wanted = wordcode_lines(places, "encode", words, work, "--signed", *options)
        expect_equal(codes, wanted, f"wordcode_encode(name{sql[:40]}) against encode --signed")
        rng = random.Random(23)
        probes = codes + ["-2147483648", "2147483647", "-1", "0"]
        probes += [str(rng.randint(-2**31, 2**31 - 1)) for _ in range(500)]
        server.psql("DROP TABLE IF EXISTS codes; CREATE TABLE codes (id int, code int);"
                    + "INSERT INTO codes VALUES "
                    + ",".join(f"({i}, {c})" for i, c in enumerate(probes)) + ";")
        texts = server.rows(f"SELECT wordcode_decode(code{sql}) FROM codes ORDER BY id;")
        wanted = wordcode_lines(places, "decode", probes, work, "--signed", *options)
        expect_equal(texts, wanted, f"wordcode_decode(code{sql[:40]}) against decode --signed")

    hexes = server.rows("SELECT wordcode_hex(wordcode_encode(name)) FROM words ORDER BY id;")
    expect_equal(hexes, wordcode_lines(places, "encode", words, work), "wordcode_hex")
    round_trips = server.rows("SELECT count(*) FROM codes WHERE wordcode_code(wordcode_hex(code)) "
                              "= code AND wordcode_code(lower(wordcode_hex(code))) = code "
                              "AND wordcode_code('0x' || wordcode_hex(code)) = code;")
    expect_equal(round_trips, [str(len(probes))], "wordcode_code of wordcode_hex")

    verdicts = server.rows("SELECT wordcode_fits(name)::text || ' ' || wordcode_exact(name)::text"
                           " FROM words ORDER BY id;")
    checked = [json.loads(line) for line in wordcode_lines(places, "check", words, work, "--json")]
    wanted = [f"{str(c['fits']).lower()} {str(c['exact']).lower()}" for c in checked]
    expect_equal(verdicts, wanted, "wordcode_fits and wordcode_exact against check --json")

    fingerprints = server.rows(f"SELECT wordcode_fingerprint(); "
                               f"SELECT wordcode_fingerprint({sql_text(MODEL_01)});")
    wanted = [json.loads(run([places.wordcode, "model", "--json", *f]).stdout)["fingerprint"]
              for f in [(), (model_file,)]]
    expect_equal(fingerprints, wanted, "wordcode_fingerprint against model --json")
    apple = server.rows(f"SELECT wordcode_decode(x'3095A6C2'::int, {sql_text(MODEL_01)});")
    expect_equal(apple, ["apple"], "the 0.1 model by name")
    print(f"coding: {len(words)} words and {len(probes)} codes as wordcode codes them, "
          "with the built-in model, one by name and one by its text")


def check_index(server, places, work, words):
    server.psql("CREATE TABLE t AS SELECT name FROM words;"
                "CREATE INDEX t_code ON t (wordcode_encode(name)); ANALYZE t;")
    lookup = "SELECT name FROM t WHERE wordcode_encode(name) = wordcode_encode('apple')"
    plan = server.psql(f"SET enable_seqscan = off; EXPLAIN {lookup};")
    expect("t_code" in plan, f"the lookup does not use the index:\n{plan}")
    codes = wordcode_lines(places, "encode", words + ["apple"], work, "--signed")
    wanted = sorted(w for w, c in zip(words, codes) if c == codes[-1])
    found = sorted(server.rows(f"SET enable_seqscan = off; {lookup};"))
    expect(len(wanted) >= 2, "the words hold apple and APPLE")
    expect_equal(found, wanted, "the rows found through the index")
    print(f"index: a lookup by code uses it and finds {len(found)} rows")


def check_parallel(server, places, work, words, trained_file):
    # No leader participation: every row is coded in a worker process, which
    # loads the named model itself.
    settings = ("SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
                "SET min_parallel_table_scan_size = 0; SET parallel_leader_participation = off;"
                "SET max_parallel_workers_per_gather = 2;")
    trained = sql_text(pathlib.Path(trained_file).read_text())
    query = (f"SELECT id, wordcode_encode(name), wordcode_encode(name, {sql_text(MODEL_01)}), "
             f"wordcode_encode(name, {trained}) FROM words")
    plan = server.psql(f"{settings} EXPLAIN (ANALYZE, VERBOSE, COSTS OFF) {query};")
    # The workers' scan itself computes the codes, not the Gather above it.
    in_workers = re.search(r"Parallel Seq Scan .*\n *Output: .*wordcode_encode\(name\)", plan)
    expect(re.search(r"Workers Launched: [1-9]", plan) and in_workers,
           f"the codes are not made in parallel workers:\n{plan}")
    rows = sorted((line.split("|") for line in server.rows(f"{settings} {query};")),
                  key=lambda row: int(row[0]))
    expect_equal([r[1] for r in rows], wordcode_lines(places, "encode", words, work, "--signed"),
                 "codes from parallel workers")
    model_file = str(pathlib.Path(__file__).resolve().parent.parent / "models" / f"{MODEL_01}.model")
    expect_equal([r[2] for r in rows],
                 wordcode_lines(places, "encode", words, work, "--signed", "--model", model_file),
                 "codes from parallel workers with a named model")
    expect_equal([r[3] for r in rows],
                 wordcode_lines(places, "encode", words, work, "--signed", "--model", trained_file),
                 "codes from parallel workers with a model's text")
    print("parallel: workers code as wordcode does, with a model by name and by text")


def model_texts(places, work, count):
    """count models trained on lists that differ in a word, and their
    fingerprints as wordcode gives them."""
    texts, fingerprints = [], []
    for i in range(count):
        names = [name for n, name in enumerate(USERS) if n != i % len(USERS)] + [f"user{i}"]
        pathlib.Path(work, "variant.txt").write_text("".join(f"{name}\n" for name in names))
        run([places.wordcode, "train", "--output", "variant.model", "variant.txt"], cwd=work)
        path = pathlib.Path(work, "variant.model")
        texts.append(path.read_text())
        shown = json.loads(run([places.wordcode, "model", "--json", str(path)]).stdout)
        fingerprints.append(shown["fingerprint"])
    expect(len(set(fingerprints)) == count, "the variants are distinct models")
    return texts, fingerprints


def check_model_texts(server, places, work):
    # More texts than the cache keeps, each asked for twice in turn within one
    # backend: each gets its own model, also once another has taken its place.
    texts, fingerprints = model_texts(places, work, 12)
    order = list(range(len(texts))) * 2 + [0, 11, 0]
    rows = ",".join(f"({n}, {sql_text(texts[i])})" for n, i in enumerate(order))
    got = server.rows(f"SELECT wordcode_fingerprint(t) FROM (VALUES {rows}) v(n, t) ORDER BY n;")
    expect_equal(got, [fingerprints[i] for i in order], "fingerprints of model texts")
    # One that does not parse is refused with the loader's message, its name
    # standing for the file's.
    broken = pathlib.Path(work) / "broken.model"
    broken.write_text(re.sub(r"(?m)^(_:[0-9]+ [^ ]+):[0-9]+", r"\1:0", texts[0], count=1))
    wanted = loader_message(places, str(broken)).replace(str(broken), TEXT_NAME, 1)
    for form in FORMS_WITH_MODEL:
        got = error_of(server, "SELECT " + form.format(sql_text(broken.read_text())))
        expect_equal([got], [f"22023: {wanted}"], f"{form} of a broken model text")
    print(f"model texts: {len(texts)} models by their text, each its own, and a broken one")


def check_integer_forms(server, places, work, model_file):
    # wordcode_decode(bigint): a code's signed or unsigned number, nothing else.
    decodes = [(-2147483648, True), (-1, True), (0, True), (2147483647, True),
               (2147483648, True), (4294967295, True), (4294967296, False),
               (-2147483649, False), (-9223372036854775808, False), (9223372036854775807, False)]
    for value, accepted in decodes:
        got = error_of(server, f"SELECT wordcode_decode('{value}'::bigint)")
        if accepted:
            wanted = [wordcode_lines(places, "decode", [str(value % 2**32)], work, "--decimal",
                                     *options)[0] for options in [(), ("--model", model_file)]]
            got = server.rows(f"SELECT wordcode_decode('{value}'::bigint);"
                              f"SELECT wordcode_decode('{value}'::bigint, {sql_text(MODEL_01)});")
            expect_equal(got, wanted, f"wordcode_decode({value})")
        else:
            expect_equal([got], [f"22003: {value} is not a code: expected -2147483648 to "
                                 "4294967295"], f"wordcode_decode({value})")
    # wordcode_code(text): what wordcode reads as a hex code, the integer it
    # is; anything else refused with wordcode's own words.
    codes = [("305C7C6B", 811367531), ("305c7c6b", 811367531), ("0x305C7C6B", 811367531),
             ("0X305c7c6b", 811367531), ("FFFFFFFF", -1), ("80000000", -2147483648),
             ("7FFFFFFF", 2147483647), ("0", 0), ("00000000", 0), ("0x0", 0), ("a", 10)]
    refused = ["", "0x", "0X", "123456789", "0x123456789", "g", " 1", "1 ", "-1", "+1",
               "x1", "0x-1", "12 34", "0xx1", "1.5"]
    for hex_text, value in codes:
        got = server.rows(f"SELECT wordcode_code({sql_text(hex_text)});")
        expect_equal(got, [str(value)], f"wordcode_code({hex_text!r})")
        shown = run([places.wordcode, "decode", "--", hex_text], check=False)
        expect(shown.returncode == 0, f"wordcode refuses {hex_text!r} but SQL takes it")
    for hex_text in refused:
        got = error_of(server, f"SELECT wordcode_code({sql_text(hex_text)})")
        shown = run([places.wordcode, "decode", "--", hex_text], check=False)
        expect(shown.returncode == 2, f"wordcode takes {hex_text!r} but SQL refuses it")
        message = re.sub(r"^wordcode: argument [0-9]+: ", "", shown.stderr.strip())
        expect_equal([got], [f"22P02: {message}"], f"wordcode_code({hex_text!r})")
    print(f"integer forms: {len(decodes)} codes to decode and {len(codes) + len(refused)} "
          "texts to read, taken and refused as wordcode takes them")


def forged(text):
    sys.path.insert(0, str(SOURCE / "tests"))
    from forged_twin import forge
    return forge(text)


def model_json(places, path):
    return json.loads(run([places.wordcode, "model", "--json", str(path)]).stdout)["fingerprint"]


TWIN = "another table has the fingerprint {} ({}): a fingerprint names one table only"
UNKNOWN = "no model of fingerprint {} is shipped or stored in this database"


def check_stored_models(server, places, work, words):
    """wordcode_add_model, the table, and models by fingerprint, played
    against by a forger, a role that may insert rows, the table's owner and a
    role without the grants."""
    models = SOURCE / "models"
    own = own_model(models)
    own_file = pathlib.Path(work, "own.model")
    own_file.write_text(own)
    fingerprint = model_json(places, own_file)
    shipped = (models / f"{MODEL_01}.model").read_text()
    shipped_fingerprint = model_json(places, models / f"{MODEL_01}.model")
    twin, shipped_twin = forged(own), forged(shipped)
    for text, wanted in [(twin, fingerprint), (shipped_twin, shipped_fingerprint)]:
        path = pathlib.Path(work, "twin.model")
        path.write_text(text)
        expect(model_json(places, path) == wanted and text != own, "the forger's twin")

    # Stored once, also when the same table comes again (comments aside);
    # a shipped model is stored never.
    again = sql_text("# again\n" + own + "\n")
    added = server.rows(f"SELECT wordcode_add_model({sql_text(own)});"
                        f"SELECT wordcode_add_model({again});"
                        f"SELECT wordcode_add_model({sql_text(shipped)});"
                        "SELECT fingerprint, model = " + sql_text(own) + " FROM wordcode_models;")
    expect_equal(added, [fingerprint, fingerprint, shipped_fingerprint, f"{fingerprint}|t"],
                 "wordcode_add_model, twice, and a shipped model")

    # By fingerprint in either case, as wordcode codes with the file: in a
    # query, from parallel workers and through an expression index.
    wanted = wordcode_lines(places, "encode", words, work, "--signed", "--model", str(own_file))
    for digits in [fingerprint, fingerprint.lower()]:
        got = server.rows(f"SELECT wordcode_encode(name, '{digits}') FROM words ORDER BY id;")
        expect_equal(got, wanted, f"wordcode_encode(name, '{digits}')")
    settings = ("SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
                "SET min_parallel_table_scan_size = 0; SET parallel_leader_participation = off;"
                "SET max_parallel_workers_per_gather = 2;")
    query = f"SELECT id, wordcode_encode(name, '{fingerprint}') FROM words"
    plan = server.psql(f"{settings} EXPLAIN (ANALYZE, COSTS OFF) {query};")
    expect(re.search(r"Workers Launched: [1-9]", plan), f"no parallel workers:\n{plan}")
    rows = sorted((line.split("|") for line in server.rows(f"{settings} {query};")),
                  key=lambda row: int(row[0]))
    expect_equal([r[1] for r in rows], wanted, "codes of a stored model from parallel workers")
    server.psql(f"CREATE TABLE stored AS SELECT id, name FROM words;"
                f"CREATE INDEX stored_code ON stored (wordcode_encode(name, '{fingerprint}'));")
    lookup = (f"SELECT id FROM stored WHERE wordcode_encode(name, '{fingerprint}') = "
              f"wordcode_encode('apple', '{fingerprint.lower()}')")
    plan = server.psql(f"SET enable_seqscan = off; EXPLAIN (COSTS OFF) {lookup};")
    expect("stored_code" in plan and len(plan) < 400, f"the index by fingerprint:\n{plan}")
    apple = wordcode_lines(places, "encode", ["apple"], work, "--signed", "--model", str(own_file))
    found = server.rows(f"SET enable_seqscan = off; {lookup} ORDER BY id;")
    expect_equal(found, [str(i) for i, c in enumerate(wanted) if c == apple[0]],
                 "rows found by the index by fingerprint")

    # Refusals: (role, statement, what it raises); nothing is stored by any.
    server.psql("CREATE ROLE inserter; CREATE ROLE stranger;"
                "GRANT INSERT ON wordcode_models TO inserter;")
    hint = ("Store it first with wordcode_add_model(text). pg_restore and psql -f load the rows of "
            "a table that sorts before wordcode_models (by schema, then name) before the stored "
            "models: code such a table by a stored model in an expression index, which is built "
            "after all rows, not in a STORED generated column.")
    wrong_header = own.replace("wordcode-model 1", "wordcode-model 9")
    row_of = f"the model stored under fingerprint {fingerprint} in wordcode_models"
    refusals = [
        (None, f"SELECT wordcode_encode('a', {sql_text(twin)})",
         "22023: " + TWIN.format(fingerprint, "stored in this database")),
        (None, f"SELECT wordcode_add_model({sql_text(twin)})",
         "22023: " + TWIN.format(fingerprint, "stored in this database")),
        (None, f"SELECT wordcode_fingerprint({sql_text(shipped_twin)})",
         "22023: " + TWIN.format(shipped_fingerprint, "a shipped model")),
        (None, f"SELECT wordcode_add_model({sql_text(shipped_twin)})",
         "22023: " + TWIN.format(shipped_fingerprint, "a shipped model")),
        (None, "SELECT wordcode_decode(0, 'DEADBEEF')", "22023: " + UNKNOWN.format("DEADBEEF")),
        (None, "INSERT INTO stored VALUES (-1, wordcode_decode(0, 'deadbeef'))",
         "22023: " + UNKNOWN.format("DEADBEEF")),
        (None, "UPDATE wordcode_models SET model = model", "42501: a stored model never changes"),
        ("stranger", f"SELECT wordcode_add_model({sql_text(own)})",
         "42501: permission denied for function wordcode_add_model"),
        ("stranger", "DELETE FROM wordcode_models",
         "42501: permission denied for table wordcode_models"),
        ("inserter", f"INSERT INTO wordcode_models VALUES ('{fingerprint}', {sql_text(twin)})",
         '23505: duplicate key value violates unique constraint "wordcode_models_pkey"'),
        ("inserter", f"INSERT INTO wordcode_models VALUES ('{shipped_fingerprint}', "
         f"{sql_text(shipped_twin)})", "22023: " + TWIN.format(shipped_fingerprint,
                                                              "a shipped model")),
        ("inserter", f"INSERT INTO wordcode_models VALUES ('00000001', {sql_text(own)})",
         "22023: the model stored under fingerprint 00000001 in wordcode_models gives "
         f"fingerprint {fingerprint}"),
        ("inserter", f"INSERT INTO wordcode_models VALUES ('{fingerprint.lower()}', "
         f"{sql_text(own)})", f'22023: "{fingerprint.lower()}" is not a fingerprint of '
         "wordcode_models: expected 8 upper-case hexadecimal digits"),
        ("inserter", f"INSERT INTO wordcode_models VALUES ('{fingerprint}', "
         f"{sql_text(wrong_header)})", f"22023: {row_of}: model-text:1: not a version of the "
         'model file that this wordcode reads (it reads "wordcode-model 1")'),
        ("inserter", "UPDATE wordcode_models SET model = model",
         "42501: permission denied for table wordcode_models"),
    ]
    for role, statement, wanted_error in refusals:
        prefix = f"SET ROLE {role};" if role else ""
        got = server.rows(f"{prefix} SELECT error_of({sql_text(statement)});")[0]
        expect_equal([got], [wanted_error], f"as {role or 'the owner'}: {statement[:80]}")
    # A row that came in past the trigger (a superuser's restore with
    # --disable-triggers) is refused where it is read.
    got = server.rows("ALTER TABLE wordcode_models DISABLE TRIGGER wordcode_models_insert;"
                      f"INSERT INTO wordcode_models VALUES ('00000002', {sql_text(own)});"
                      "ALTER TABLE wordcode_models ENABLE TRIGGER wordcode_models_insert;"
                      "SELECT error_of('SELECT wordcode_encode(''a'', ''00000002'')');"
                      "DELETE FROM wordcode_models WHERE fingerprint = '00000002';")
    expect_equal(got, ["22023: the model stored under fingerprint 00000002 in wordcode_models "
                       f"gives fingerprint {fingerprint}"], "a row read past the trigger")
    left = server.rows("SELECT fingerprint FROM wordcode_models; SELECT count(*) FROM stored;")
    expect_equal(left, [fingerprint, str(len(words))], "what the refusals left")
    result = server.command("psql", "-X", "-h", server.dir, "-U", "wordcode", "-d", "checks",
                            "-c", "SELECT wordcode_encode('a', 'DEADBEEF')", check=False)
    expect(f"HINT:  {hint}" in result.stderr, f"the hint of an unknown fingerprint:\n{result.stderr}")

    # A planted table of that name where the caller looks first is never
    # read, nor a planted operator for text.
    server.psql("CREATE FUNCTION error_of_value(statement text) RETURNS text LANGUAGE plpgsql "
                "AS $$ DECLARE value text; BEGIN EXECUTE statement INTO value; RETURN value; "
                "EXCEPTION WHEN OTHERS THEN RETURN SQLSTATE || ': ' || SQLERRM; END $$;")
    planted_own = own_model(models, row_of=1)
    planted_file = pathlib.Path(work, "planted.model")
    planted_file.write_text(planted_own)
    planted = model_json(places, planted_file)
    server.psql("CREATE SCHEMA planted; CREATE TABLE planted.wordcode_models "
                "(fingerprint text PRIMARY KEY, model text);"
                f"INSERT INTO planted.wordcode_models VALUES ('{planted}', {sql_text(planted_own)}),"
                f" ('{fingerprint}', {sql_text(twin)});"
                "CREATE FUNCTION planted.equal(text, text) RETURNS boolean LANGUAGE sql "
                "AS 'SELECT true'; CREATE OPERATOR planted.= (LEFTARG = text, RIGHTARG = text, "
                "FUNCTION = planted.equal);")
    for statement, wanted_error in [
            (f"SELECT wordcode_encode('a', '{planted}')", "22023: " + UNKNOWN.format(planted)),
            (f"SELECT wordcode_encode('apple', '{fingerprint}')::text", apple[0])]:
        got = server.rows("SET search_path = planted, public; CREATE TEMP TABLE wordcode_models "
                          f"AS TABLE planted.wordcode_models; SELECT error_of_value("
                          f"{sql_text(statement)});")[0]
        expect_equal([got], [wanted_error], f"with planted objects: {statement}")

    # A twin in use in this session: the call that brings the second table
    # fails, and the first keeps coding.
    other = own_model(models, row_of=2)
    other_twin = forged(other)
    bring_twin = sql_text(f"SELECT wordcode_encode('apple', {sql_text(other_twin)})")
    session = server.rows(f"SELECT wordcode_encode('apple', {sql_text(other)});"
                          f"SELECT error_of({bring_twin});"
                          f"SELECT wordcode_encode('apple', {sql_text(other)});")
    other_fingerprint = server.rows(f"SELECT wordcode_fingerprint({sql_text(other)});")[0]
    expect_equal(session[1:], ["22023: " + TWIN.format(other_fingerprint, "in use in this session"),
                               session[0]], "a twin in use in this session")
    print(f"stored models: by fingerprint in queries, parallel workers and an index; "
          f"{len(refusals)} refusals of forgers, of rows and of roles, planted objects unread, "
          "and a twin in use in this session")


# Shown text, cut at 40 bytes on a character and with control bytes escaped:
# (statement, message), the message as any client encoding that holds its
# characters shows it.
SHOWN = [
    ("SELECT wordcode_code(repeat('é', 30))",
     '22P02: "' + "é" * 20 + '"... is not a code: expected 1 to 8 hexadecimal digits, '
     "with or without 0x"),
    ("SELECT wordcode_code('a' || repeat('é', 30))",
     '22P02: "a' + "é" * 19 + '"... is not a code: expected 1 to 8 hexadecimal digits, '
     "with or without 0x"),
    ("SELECT wordcode_code(E'12\\r')",
     '22P02: "12\\x0D" is not a code: expected 1 to 8 hexadecimal digits, with or without 0x'),
    ("SELECT wordcode_code(E'\\x1b[31mred' || repeat('x', 40))",
     '22P02: "\\x1B[31mred' + "x" * 32 + '"... is not a code: expected 1 to 8 hexadecimal '
     "digits, with or without 0x"),
    (f"SELECT wordcode_encode('a', '{MODEL_01}' || chr(13))",
     f'22023: invalid model name "{MODEL_01}\\x0D"'),
    ("SELECT wordcode_decode(0, E'x\\x7fy\\x01')", '22023: invalid model name "x\\x7Fy\\x01"'),
    ("SELECT wordcode_fits('a', repeat('ü', 25))",
     '22023: invalid model name "' + "ü" * 20 + '"...'),
]


def check_shown_text(server):
    for encoding, python_name in [("UTF8", "utf-8"), ("LATIN1", "latin-1")]:
        # What the client sends and reads is in its encoding.
        sql = f"SET client_encoding = '{encoding}';" + "".join(
            f"SELECT error_of({sql_text(statement)});" for statement, _ in SHOWN)
        result = subprocess.run(server.as_user + [
            f"{server.bindir}/psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", server.dir,
            "-U", "wordcode", "-d", "checks"], input=sql.encode(python_name), capture_output=True,
            cwd=server.dir, timeout=TIMEOUT)
        expect(result.returncode == 0, f"psql in {encoding}: {result.stderr!r}")
        got = result.stdout.decode(python_name).split("\n")[:-1]
        expect_equal(got, [message for _, message in SHOWN], f"shown text in {encoding}")
    print(f"shown text: {len(SHOWN)} cases cut on a character and escaped, in UTF8 and LATIN1")


def check_errors(server, places, broken):
    for name in ["../x", "/etc/passwd", "", ".", "..", "...", "a/b", "x y", "é", "a\\b"]:
        for form in FORMS_WITH_MODEL:
            got = error_of(server, "SELECT " + form.format(sql_text(name)))
            expect(got == f'22023: invalid model name "{name}"', f"{form} of {name!r}: {got}")
    got = error_of(server, f"SELECT wordcode_encode('a', {sql_text('x' * 256)})")
    expect(got == "22023: model name is longer than 255 bytes", f"a long name: {got}")
    missing = "no-such-model"
    wanted = loader_message(places, f"{places.sharedir}/wordcode/{missing}")
    for form in FORMS_WITH_MODEL:
        got = error_of(server, "SELECT " + form.format(sql_text(missing)))
        expect_equal([got], [f"22023: {wanted}"], f"{form} of a missing model")
    if broken is not None:
        wanted = loader_message(places, str(broken))
        for form in FORMS_WITH_MODEL:
            got = error_of(server, "SELECT " + form.format(sql_text(broken.name)))
            expect_equal([got], [f"22023: {wanted}"], f"{form} of a broken model")
    nulls = ["wordcode_encode(NULL)", "wordcode_encode('a', NULL)", "wordcode_encode(NULL, 'x/')",
             "wordcode_decode(NULL)", "wordcode_decode(1, NULL)", "wordcode_exact(NULL)",
             "wordcode_exact('a', NULL)", "wordcode_fits(NULL)", "wordcode_fits('a', NULL)",
             "wordcode_hex(NULL)", "wordcode_fingerprint(NULL)", "wordcode_code(NULL)",
             "wordcode_decode(NULL, 'x/')"]
    got = server.rows("SELECT " + ", ".join(f"{n} IS NULL" for n in nulls) + ";")
    expect_equal(got, ["|".join("t" * len(nulls))], "NULL in gives NULL out")
    print("errors: refused names, a missing " + ("and a broken model " if broken else "model ")
          + "with the loader's message (22023), and NULL")


def documented_session(document):
    """The document's psql session: the text psql reads, and what it prints then
    (psql -a echoes each line it reads, and the prompts are left out)."""
    text = pathlib.Path(document).read_text()
    blocks = re.findall(r"^```psql\n(.*?)^```$", text, re.S | re.M)
    expect(len(blocks) == 1, f"{document} has {len(blocks)} psql sessions, not 1")
    prompt = re.compile(r"^wordcode[=-][#>] ")
    lines = blocks[0].split("\n")[:-1]
    statements = [prompt.sub("", line) for line in lines if prompt.match(line)]
    printed = [prompt.sub("", line).rstrip(" ") for line in lines]
    return "".join(s + "\n" for s in statements), "".join(p + "\n" for p in printed)


def check_documented_session(server, document, trained_file):
    """The session, with users.model beside psql and the role clerk, which is no
    superuser and may create tables only."""
    statements, wanted = documented_session(document)
    shutil.copyfile(trained_file, f"{server.dir}/users.model")
    server.psql(f"CREATE DATABASE wordcode; CREATE ROLE {CLERK} LOGIN;", "postgres")
    server.psql(f"GRANT CREATE ON SCHEMA public TO {CLERK};", "wordcode")
    result = server.command("psql", "-X", "-a", "-h", server.dir, "-U", "wordcode", "-d",
                            "wordcode", input=statements, stderr=subprocess.STDOUT, check=False)
    # psql pads header lines with spaces at their end, which the document leaves out.
    got = re.sub(r" +$", "", result.stdout, flags=re.M)
    if got != wanted:
        raise Failure(f"the psql session of {document} prints otherwise:\n{got}")
    print(f"session: the psql session prints what {document} shows")


def holding_the_install_lock(action):
    """action() while no other build tree installs into or serves from the system's directories."""
    descriptor = os.open(LOCK_FILE, os.O_RDWR | os.O_CREAT, 0o666)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX)
        return action()
    finally:
        os.close(descriptor)  # and the lock with it


def with_server(places, body):
    return holding_the_install_lock(lambda: serve(places, body))


def serve(places, body):
    if not install_extension(places):
        return SKIP
    server = Server(places.bindir)

    def stop(*_):
        sys.exit("stopped by a signal")  # through the finally below, which stops the server

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        server.start()
        server.psql("CREATE DATABASE checks;", "postgres")
        server.psql("CREATE EXTENSION wordcode;")
        body(server)
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        details = getattr(error, "stderr", None) or ""
        print(f"FAILED: {error}\n{details}\nserver log:\n{server.log()}", file=sys.stderr)
        return 1
    finally:
        server.stop()


def train_users_model(places, work):
    """users.model, as `wordcode train users.txt` writes it, and its path."""
    pathlib.Path(work, "users.txt").write_text("".join(f"{name}\n" for name in USERS))
    run([places.wordcode, "train", "--output", "users.model", "users.txt"], cwd=work)
    return str(pathlib.Path(work, "users.model"))


def check_server(places):
    work = tempfile.mkdtemp(prefix="wordcode-pg-items-")
    # A broken model file where the server finds models, for as long as the test runs.
    broken = None
    if os.geteuid() == 0:
        broken = pathlib.Path(places.sharedir) / "wordcode" / f"wordcode-test-broken-{os.getpid()}"
    model_file = str(pathlib.Path(__file__).resolve().parent.parent / "models" / f"{MODEL_01}.model")
    trained_file = train_users_model(places, work)

    def body(server):
        if broken is not None:
            text = pathlib.Path(model_file).read_text()
            broken.write_text(text.replace(" s:3318 ", " s:0 ", 1))
        server.psql("CREATE FUNCTION error_of(statement text) RETURNS text "
                    "LANGUAGE plpgsql AS $$ BEGIN EXECUTE statement; RETURN 'no error'; "
                    "EXCEPTION WHEN OTHERS THEN RETURN SQLSTATE || ': ' || SQLERRM; END $$;")
        words = generated_words(3000, seed=15)
        server.psql("CREATE TABLE words (id int PRIMARY KEY, name text); INSERT INTO words VALUES "
                    + ",".join(f"({i}, {sql_text(w)})" for i, w in enumerate(words)) + ";")
        check_documented_session(server, places.session, trained_file)
        check_coding(server, places, work, words, model_file, trained_file)
        check_model_texts(server, places, work)
        check_integer_forms(server, places, work, model_file)
        check_index(server, places, work, words)
        check_parallel(server, places, work, words, trained_file)
        check_stored_models(server, places, work, words)
        check_shown_text(server)
        check_errors(server, places, broken)

    try:
        return with_server(places, body)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if broken is not None:
            broken.unlink(missing_ok=True)


def measure(places):
    """Times the UPDATE alone (best of 3), each after a VACUUM that is not timed,
    beside the same UPDATE with length() to show what the table costs."""
    def body(server):
        server.psql(f"CREATE TABLE t AS SELECT substr(md5(i::text), 1, 3 + i % 8) AS name, "
                    f"0 AS code FROM generate_series(1, {places.rows}) i; VACUUM ANALYZE t;")
        for expression in ["wordcode_encode(name)", "length(name)"]:
            best = None
            for _ in range(3):
                server.psql("VACUUM t;")
                start = time.perf_counter()
                server.psql(f"UPDATE t SET code = {expression};")
                elapsed = time.perf_counter() - start
                best = elapsed if best is None else min(best, elapsed)
            print(f"UPDATE t SET code = {expression} on {places.rows} rows: best of 3 "
                  f"{best:.2f} s, {places.rows / best:,.0f} rows a second")

    return with_server(places, body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["install-rules", "server", "measure"])
    for place in ["bindir", "pkglibdir", "sharedir", "build-dir", "module", "script"]:
        parser.add_argument(f"--{place}", required=True)
    parser.add_argument("--wordcode")
    parser.add_argument("--session")
    parser.add_argument("--rows", type=int, default=1000000)
    places = parser.parse_args()
    if places.mode == "install-rules":
        work = tempfile.mkdtemp(prefix="wordcode-pg-install-")
        try:
            check_install_rules(places, work)
            return 0
        except (Failure, subprocess.CalledProcessError) as error:
            print(f"FAILED: {error}\n{getattr(error, 'stderr', '') or ''}", file=sys.stderr)
            return 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if places.mode == "server":
        if not places.wordcode or not places.session:
            parser.error("server needs --wordcode and --session")
        return check_server(places)
    return measure(places)


if __name__ == "__main__":
    sys.exit(main())
