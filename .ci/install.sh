#!/bin/sh
# The installed library and programs: install into a temporary prefix, check
# the licence is there, and build and run the example consumer with
# find_package and with pkg-config; then build the .deb, check its copyright
# file, install it with apt-get, and check wordcode --help, man wordcode and
# the example against the system install. Run as root.
set -eu
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected='apple 307F48C2 <apple  > fits'

cmake --install build --prefix "$work/prefix"
test -f "$work/prefix/include/wordcode/word_coder.h"
# The public headers: the C++ API and what it includes (the coder, the batch
# coder, the built-in table and the constexpr walks, the model, the
# trainer); no fast paths, no word analysis, no word list.
[ "$(ls "$work/prefix/include/wordcode" | tr '\n' ' ')" = \
    "batch_coder.h coding_walks.h compile_time.h context_model.h context_table.h fit_measure.h fit_search.h model.h model_check.h model_statistics.h normalization.h slice_rule.h trainer.h word_coder.h word_list.h wordcode.hpp " ]
cmp LICENSE "$work/prefix/share/doc/wordcode/LICENSE"
# Codes made with 0.1.0 still decode with the model that shipped it.
old_model="$work/prefix/share/wordcode/models/american-english-0.1.model"
[ "$("$work/prefix/bin/wordcode" decode --model "$old_model" 3095A6C2)" = apple ]

cmake -S examples/consumer -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/with-cmake"
[ "$("$work/with-cmake/consumer")" = "$expected" ]
echo "install: example built with find_package runs"

cp -r examples/consumer "$work/with-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/with-pkg-config" consumer
[ "$("$work/with-pkg-config/consumer")" = "$expected" ]
echo "install: example built with pkg-config runs"

# Codes at compile time: a switch over "word"_wc labels, built both ways.
compile_time_expected='jump BF7F12A2 jumps
Run AF263DB6 runs
walk CFFC8662 is not a command'
cmake -S examples/compile_time -B "$work/compile-time-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/compile-time-cmake"
[ "$("$work/compile-time-cmake/compile_time" jump Run walk)" = "$compile_time_expected" ]
cp -r examples/compile_time "$work/compile-time-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/compile-time-pkg-config" compile_time
[ "$("$work/compile-time-pkg-config/compile_time" jump Run walk)" = "$compile_time_expected" ]
echo "install: the compile-time example built with find_package and with pkg-config runs"

# A table trained by the installed wordcode, compiled into a program of its own.
cp -r examples "$work/examples"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" WORDCODE="$work/prefix/bin/wordcode" \
    make -C "$work/examples/trained_table" trained_table
"$work/examples/trained_table/trained_table" banana | grep -q '^banana [0-9A-F]\{8\} <banana *> fits$'
echo "install: a program built on a trained table runs"

(cd build && cpack)
deb=$(ls build/wordcode_*.deb)
dpkg-deb --info "$deb"
# Debian's place for the licence, in its machine-readable format.
copyright=./usr/share/doc/wordcode/copyright
dpkg-deb -c "$deb" | grep -q " $copyright\$"
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$copyright" | head -n 1)" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]
echo "install: the .deb holds the licence as $copyright"
apt-get install -y -q "./$deb"
wordcode --help | grep -q 'Usage: wordcode'
version=$(sed -n 's/^project(wordcode VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
wordcode --version | grep -qx "wordcode $version (built-in model [0-9A-F]\{8\})"
MANPAGER=cat man wordcode | grep -q 'pack short words into 32-bit codes'
roundtrip | cmp - tests/data/expected_report.txt
cmake -S examples/consumer -B "$work/with-system"
cmake --build "$work/with-system"
[ "$("$work/with-system/consumer")" = "$expected" ]
apt-get remove -y -q wordcode
echo "install: the .deb installs, wordcode --help and man wordcode work"
