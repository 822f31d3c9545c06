#!/bin/sh
# The whole suite in a build directory outside the source tree, every
# optional part asked for (so that none is left out unnoticed), and then
# the source tree as it was: the tests write nothing into it.
set -eu
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git status --porcelain --ignored > "$work/before"

cmake -S . -B "$work/build" -DWORDCODE_TESTS=ON -DWORDCODE_SQLITE=ON -DWORDCODE_POSTGRESQL=ON \
    -DWORDCODE_PYTHON=ON -DWORDCODE_PLAYGROUND=ON -DWORDCODE_BENCHMARKS=ON
cmake --build "$work/build" -j "$(nproc)"
ctest --test-dir "$work/build" --output-on-failure -j "$(nproc)"

git status --porcelain --ignored > "$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    echo "outside.sh: the tests changed the source tree:" >&2
    diff "$work/before" "$work/after" >&2 || true
    exit 1
fi
echo "outside.sh: the suite passed in $work/build and left the source tree as it was"
