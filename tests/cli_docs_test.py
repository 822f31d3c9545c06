"""docs/cli.md and the man page agree with wordcode: every --json output
writes exactly the keys docs/cli.md documents for it, with the types it
documents (each "JSON keys of `COMMAND`" table is run on a small fixture
and the keys written, nested ones by their path, are compared with the
table's both ways); the man page names every one of those keys; and both
documents name every option that each command's --help lists.

Run by CTest with WORDCODE_BINARY (the built wordcode) and REPO_ROOT set."""

import json
import os
import pathlib
import re
import subprocess

import pytest

REPO = pathlib.Path(os.environ["REPO_ROOT"])
MAN_PAGE = REPO / "cli" / "wordcode.1.in"
COMMANDS = ["encode", "decode", "check", "collisions", "stats", "model", "train", "sweep",
            "help"]
WORDCODE = os.environ["WORDCODE_BINARY"]
FRUIT = str(REPO / "examples" / "fruit.txt")
COLLIDING = str(REPO / "tests" / "data" / "collision_words.txt")
OLD_MODEL = str(REPO / "models" / "american-english-0.1.model")

# The runs behind each documented table: together they write every key the
# command can write (a file that cannot be read, several files, a model
# file and the built-in one, a word with nothing to code), so that a key
# the table leaves out, or one the command no longer writes, is caught.
# "{tmp}" is a fresh directory.
RUNS = {
    "check --json": [["check", "--json", "apple", "C++", "--", "communication"]],
    "collisions --json": [["collisions", "--json", COLLIDING],
                          ["collisions", "--json", "--ignore-case", COLLIDING]],
    "collisions --json --by-key": [["collisions", "--json", "--by-key", COLLIDING]],
    "stats --json": [["stats", "--json", FRUIT],
                     ["stats", "--json", "--model", OLD_MODEL, FRUIT, COLLIDING,
                      "{tmp}/missing.txt"]],
    "model --json": [["model", "--json"], ["model", "--json", OLD_MODEL]],
    "train --json": [["train", "--json", "--output", "{tmp}/fruit.model", FRUIT]],
    "sweep --json": [["sweep", "--json", "--first", "29700000", "--last", "297000FF",
                      "--threads", "1"]],
}

TYPES = {"string": str, "integer": int, "number": (int, float), "boolean": bool,
         "null": type(None), "array": list, "object": dict}


def documented_tables():
    """{command: {path: set of type names}} from docs/cli.md."""
    tables = {}
    current = None
    for line in (REPO / "docs" / "cli.md").read_text().splitlines():
        heading = re.match(r"^JSON keys of `([^`]+)`", line)
        if heading:
            current = tables.setdefault(heading.group(1), {})
            continue
        row = re.match(r"^\| `([^`]+)` \| ([^|]+) \|", line)
        if current is not None and row:
            types = {name.strip() for name in row.group(2).split(" or ")}
            assert types <= TYPES.keys(), f"unknown type in docs/cli.md: {line}"
            assert row.group(1) not in current, f"documented twice: {line}"
            current[row.group(1)] = types
        elif current is not None and line and not line.startswith("|"):
            current = None
    return tables


def type_name(value):
    # bool is an int in Python: name it first.
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "integer"
    if isinstance(value, float):
        return "number"
    return next(name for name, kind in TYPES.items() if isinstance(value, kind))


def collect(value, path, seen, empty):
    """Adds each path under value to seen with the type names written there,
    and to empty each array written empty."""
    if isinstance(value, dict):
        # An object whose keys are all numbers is a map of data, named path{}.
        if value and all(key.isdigit() for key in value):
            for item in value.values():
                seen.setdefault(path + "{}", set()).add(type_name(item))
                collect(item, path + "{}", seen, empty)
            return
        for key, item in value.items():
            name = f"{path}.{key}" if path else key
            seen.setdefault(name, set()).add(type_name(item))
            collect(item, name, seen, empty)
    elif isinstance(value, list):
        if not value:
            empty.add(path)
        else:
            seen.setdefault(path + "[]", set())
        for item in value:
            name = path + "[]"
            if not isinstance(item, dict):
                seen[name].add(type_name(item))
            collect(item, name, seen, empty)


def written_keys(runs, tmp_path):
    seen, empty = {}, set()
    for arguments in runs:
        command = [WORDCODE] + [a.replace("{tmp}", str(tmp_path)) for a in arguments]
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        assert result.returncode in (0, 1, 2), result.stderr
        lines = result.stdout.splitlines()
        assert lines, f"{arguments} wrote nothing: {result.stderr}"
        for line in lines:
            collect(json.loads(line), "", seen, empty)
    return seen, empty


def test_every_json_output_has_a_table():
    assert documented_tables().keys() == RUNS.keys()


@pytest.mark.parametrize("command", sorted(RUNS))
def test_the_keys_written_are_the_keys_documented(command, tmp_path):
    documented = documented_tables()[command]
    seen, empty = written_keys(RUNS[command], tmp_path)
    # What lies inside a container the runs only ever wrote empty (a sweep
    # without failures) cannot be seen; the container itself is checked.
    never_filled = {array for array in empty if array + "[]" not in seen}
    unseen = {path for path in documented
              if any(path.startswith(array + "[]") for array in never_filled)}
    # An array of objects is named by its keys' paths alone.
    seen = {path: types for path, types in seen.items() if path in documented or types}
    assert set(seen) == set(documented) - unseen, (
        f"written but not documented: {sorted(set(seen) - set(documented))}; "
        f"documented but not written: {sorted(set(documented) - unseen - set(seen))}")
    for path, types in seen.items():
        assert types <= documented[path], f"{path} is written as {types}, documented as {documented[path]}"


def man_text():
    # The man page escapes each hyphen as \-.
    return MAN_PAGE.read_text().replace("\\-", "-")


def test_the_man_page_names_every_documented_key():
    man = man_text()
    names = {re.sub(r"[\[\]{}]", "", part) for table in documented_tables().values()
             for path in table for part in path.split(".")}
    missing = sorted(name for name in names if not re.search(rf"\b{name}\b", man))
    assert not missing, f"the man page does not name these JSON keys: {missing}"


def options_of(command):
    result = subprocess.run([WORDCODE, command, "--help"], capture_output=True, text=True,
                            check=True)
    return set(re.findall(r"^ +(?:-\w,)?(--[\w-]+)", result.stdout, flags=re.M))


def cli_section(command):
    text = (REPO / "docs" / "cli.md").read_text()
    match = re.search(rf"^### {command}\n(.*?)(?=^##)", text, flags=re.M | re.S)
    assert match, f"docs/cli.md has no section for {command}"
    return match.group(1)


@pytest.mark.parametrize("command", COMMANDS)
def test_both_documents_name_every_option(command):
    options = options_of(command)
    assert "--help" in options
    shared = (REPO / "docs" / "cli.md").read_text().split("### Options of several commands")[1]
    in_cli = cli_section(command) + shared
    man = man_text()
    assert not sorted(o for o in options if o not in in_cli), f"docs/cli.md, {command}"
    assert not sorted(o for o in options if o not in man), f"the man page, {command}"
