#!/bin/sh
# Installs, with apt-get, whatever the build and the tests need and this
# machine lacks, and any further packages named as arguments (CI names its
# own). Run as root; does nothing when everything is there.
#   tools/install-deps.sh [--build] [PACKAGE...]
# --build: only what building the programs needs, not the tests.
set -eu

build="cmake g++ make libcli11-dev"
# wamerican: the word list the context model is trained on and judged by;
# witalian: a list in another language, on which the tests train a model;
# the Python module's build (with nothing fetched) and its tests, which
# hand it pandas Series and code on a Dask cluster; SQLite's headers for the
# extension and its shell for the extension's tests.
python="python3-dev python3-venv python3-pip python3-setuptools python3-numpy python3-pybind11
    python3-pytest python3-hypothesis python3-pandas python3-distributed"
tests="libgtest-dev libbenchmark-dev wamerican witalian $python libsqlite3-dev sqlite3"
# The PostgreSQL extension: the server's headers, and a server for its test.
tests="$tests postgresql-15 postgresql-server-dev-15"
# The playground page (emscripten) and its browser test (chromium, node, npm).
tests="$tests emscripten chromium nodejs"
# Debian's npm only where there is no npm: a Node.js from elsewhere
# (NodeSource's nodejs package) brings its own, which Debian's conflicts with.
command -v npm > /dev/null 2>&1 || tests="$tests npm"
if [ "${1:-}" = "--build" ]; then
    shift
    tests=""
fi
packages="$build $tests $*"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: missing packages:$missing; run this script as root" >&2
    exit 1
fi
echo "install-deps.sh: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
# Packages of another architecture (wine32:i386) need it enabled first.
for arch in $(printf '%s\n' $missing | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
apt-get update -q
# shellcheck disable=SC2086 # the list is meant to split into words
apt-get install -y -q --no-install-recommends $missing
