#!/bin/sh
# clang-format and clang-tidy, with the committed configurations; any
# unformatted file or any finding fails CI. Generated data files are not
# formatted (their generators decide every byte).
set -eu
cd "$(dirname "$0")/.."

sources=$(git ls-files '*.cpp' '*.h' '*.hpp' | grep -v -e '^coder/context_model.h$' -e '^harness/test_words.cpp$')
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources
echo "lint: clang-format clean"

cmake -S . -B build-tidy -DWORDCODE_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
checked=$(git ls-files 'coder/*.cpp' 'harness/*.cpp' 'cli/*.cpp' 'tools/*.cpp' 'model/*.cpp' 'training/*.cpp' 'analysis/*.cpp' 'c_api/*.cpp' 'codec/*.cpp')
echo "$checked" | xargs -P "$(nproc)" -n 4 clang-tidy -p build-tidy --quiet
python_db=$(mktemp -d)
/usr/bin/python3 .ci/python_tidy_db.py "$python_db"
git ls-files 'python/src/*.cpp' | xargs -P "$(nproc)" -n 2 clang-tidy -p "$python_db" --quiet
rm -rf "$python_db"
echo "lint: clang-tidy clean"
