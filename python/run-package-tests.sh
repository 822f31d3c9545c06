#!/bin/sh
# Runs the module's tests against the module as the Debian package
# python3-wordcode holds it: this build's install component python (the
# module CMake builds, python/CMakeLists.txt), installed below ROOT, made
# anew, where Debian's python3 finds it as it finds /usr/lib/python3/dist-packages.
#   python/run-package-tests.sh BUILD ROOT WORDCODE
# The metadata is the package's own, not pip's: its test is left to the
# check here, and the rest run as python/run-tests.sh runs them.
set -eu
[ $# -eq 3 ] || { echo "usage: python/run-package-tests.sh BUILD ROOT WORDCODE" >&2; exit 2; }
build=$1
root=$2
wordcode=$3
tests=$(cd "$(dirname "$0")" && pwd)/tests
case $root in
    /*) ;;
    *) echo "run-package-tests.sh: ROOT is an absolute path, not $root" >&2; exit 2 ;;
esac
rm -rf "$root"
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
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$tests" \
    -k "not test_the_metadata"
