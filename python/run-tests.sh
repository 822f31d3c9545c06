#!/bin/sh
# Builds the module in a fresh virtual environment exactly as
# docs/python.md says, and runs its tests against the wordcode binary.
#   python/run-tests.sh VENV WORDCODE [TEST...]
# TEST...: what pytest runs there instead of python/tests (paths and options).
# VENV is made anew: it must not exist, or be a virtual environment.
# Debian's own interpreter: another python3 first on PATH cannot see
# Debian's numpy, pybind11 and pytest.
# Nothing is written into the sources: the package is built from a copy of
# what setup.py reads, in VENV/src/wordcode, and the tests run from VENV.
# WORDCODE_WERROR, when exported, reaches setup.py through pip.
set -eu
[ $# -ge 2 ] || { echo "usage: python/run-tests.sh VENV WORDCODE [TEST...]" >&2; exit 2; }
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
venv=$(absolute "$1")
wordcode=$(absolute "$2")
shift 2
if [ -e "$venv" ] && [ ! -f "$venv/pyvenv.cfg" ]; then
    echo "run-tests.sh: $venv is not a virtual environment: not removing it" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
# The parts setup.py builds from, without what an earlier build in place
# left in python/ (as git ignores it).
sources=$venv/src/wordcode
mkdir -p "$sources"
tar -cf - --exclude=python/build --exclude='python/*.egg-info' --exclude='python/wordcode/*.so' \
    --exclude=__pycache__ --exclude=.hypothesis \
    python coder model training analysis cli/atomic_file.cpp cli/atomic_file.h models LICENSE \
    CMakeLists.txt | tar -xf - -C "$sources"
# The install docs/python.md shows leaves nothing in the sources it builds from.
(cd "$sources" && find . | sort > "$venv/sources-before")
(cd "$sources" && "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index ./python)
(cd "$sources" && find . | sort > "$venv/sources-after")
if ! cmp -s "$venv/sources-before" "$venv/sources-after"; then
    echo "run-tests.sh: pip install left files in the sources it built from:" >&2
    comm -13 "$venv/sources-before" "$venv/sources-after" >&2
    exit 1
fi
# From the environment's folder, so that the installed package is the one
# tested; no bytecode, cache or Hypothesis folder is written beside the tests.
[ $# -gt 0 ] || set -- "$PWD/python/tests"
cd "$venv"
PYTHONDONTWRITEBYTECODE=1 HYPOTHESIS_STORAGE_DIRECTORY=$venv/.hypothesis \
    WORDCODE_BUILT_FROM=$sources WORDCODE_BINARY=$wordcode \
    "$venv/bin/python" -m pytest -q -p no:cacheprovider "$@"
