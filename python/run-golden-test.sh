#!/bin/sh
# The test golden_python: the module, built as python/run-tests.sh builds
# it, in a virtual environment of this run's own (a fresh temporary folder,
# removed afterwards, so that runs at the same time never share one), codes
# and decodes the golden tables as they say (tests/golden_python_test.py).
#   python/run-golden-test.sh WORDCODE
set -eu
[ $# -eq 1 ] || { echo "usage: python/run-golden-test.sh WORDCODE" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/golden-python.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
sh "$here/run-tests.sh" "$scratch/venv" "$1" "$here/../tests/golden_python_test.py"
