#!/bin/sh
# Builds the module in a fresh virtual environment exactly as the README
# says, and runs its tests against the wordcode binary.
#   python/run-tests.sh VENV WORDCODE
# Debian's own interpreter: another python3 first on PATH cannot see
# Debian's numpy, pybind11 and pytest.
set -eu
venv=$1
wordcode=$2
cd "$(dirname "$0")/.."
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index ./python
# From the environment's folder, so that the installed package is the one
# tested and what the tools keep between runs stays out of the sources.
tests=$PWD/python/tests
cd "$venv"
WORDCODE_BINARY=$wordcode "$venv/bin/python" -m pytest -q -p no:cacheprovider "$tests"
