#!/bin/sh
# The installed library and programs: install into a temporary prefix and
# build and run the example consumer with find_package and with pkg-config;
# then build the .deb, install it with apt-get, and check wordcode --help,
# man wordcode and the example against the system install. Run as root.
set -eu
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected='apple 3095A6C2 <apple  > fits'

cmake --install build --prefix "$work/prefix"
test -f "$work/prefix/include/wordcode/word_coder.h"
# Only the coder's own header is public: no fast paths, no word list.
[ "$(ls "$work/prefix/include/wordcode")" = "word_coder.h" ]

cmake -S examples/consumer -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/with-cmake"
[ "$("$work/with-cmake/consumer")" = "$expected" ]
echo "install: example built with find_package runs"

cp -r examples/consumer "$work/with-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/with-pkg-config" consumer
[ "$("$work/with-pkg-config/consumer")" = "$expected" ]
echo "install: example built with pkg-config runs"

(cd build && cpack)
deb=$(ls build/wordcode_*.deb)
dpkg-deb --info "$deb"
apt-get install -y -q "./$deb"
wordcode --help | grep -q 'Usage: wordcode'
[ "$(wordcode --version)" = "wordcode $(sed -n 's/^project(wordcode VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]
MANPAGER=cat man wordcode | grep -q 'pack short words into 32-bit codes'
roundtrip | cmp - tests/data/expected_report.txt
cmake -S examples/consumer -B "$work/with-system"
cmake --build "$work/with-system"
[ "$("$work/with-system/consumer")" = "$expected" ]
apt-get remove -y -q wordcode
echo "install: the .deb installs, wordcode --help and man wordcode work"
