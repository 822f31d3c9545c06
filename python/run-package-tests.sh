#!/bin/sh
# Runs the module's tests against the module as the Debian package
# python3-wordcode holds it: this build's install component python (the
# module CMake builds, python/CMakeLists.txt), installed below a temporary
# folder, where Debian's python3 finds it as it finds /usr/lib/python3/dist-packages.
#   python/run-package-tests.sh BUILD WORDCODE
# The folder is made in /tmp, open to all, since a test runs Python as
# nobody, who must reach the module wherever the build tree is (a build
# under a private folder too); it is removed at the end, whatever the end.
# The metadata is the package's own, not pip's: its test is left to the
# check here, and the rest run as python/run-tests.sh runs them.
set -eu
[ $# -eq 2 ] || { echo "usage: python/run-package-tests.sh BUILD WORDCODE" >&2; exit 2; }
build=$1
wordcode=$2
tests=$(cd "$(dirname "$0")" && pwd)/tests
root=$(mktemp -d /tmp/wordcode-python-package.XXXXXX)
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
chmod 755 "$root"
cmake --install "$build" --component python --prefix "$root/usr" > /dev/null
site=$root/usr/lib/python3/dist-packages
cd "$root"
export PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1
/usr/bin/python3 -c '
import importlib.metadata, sys, wordcode
site = sys.argv[1]
assert wordcode.__file__ == site + "/wordcode/__init__.py", wordcode.__file__
assert wordcode._core.__file__.startswith(site + "/wordcode/_core."), wordcode._core.__file__
assert importlib.metadata.version("wordcode") == wordcode.__version__
assert importlib.metadata.requires("wordcode") == ["numpy"]
' "$site"
HYPOTHESIS_STORAGE_DIRECTORY=$root/.hypothesis WORDCODE_BINARY=$wordcode \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$tests" -k "not test_the_metadata"
