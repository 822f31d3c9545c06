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
expected='apple 305C7C6B <apple  > fits'

cmake --install build --prefix "$work/prefix"
test -f "$work/prefix/include/wordcode/word_coder.h"
# Only the coder's, the batch coder's and the model's headers are public: no
# fast paths, no word list.
[ "$(ls "$work/prefix/include/wordcode" | tr '\n' ' ')" = "batch_coder.h model.h word_coder.h " ]
cmp LICENSE "$work/prefix/share/doc/wordcode/LICENSE"
cmp cli/wordcode-completion.bash "$work/prefix/share/bash-completion/completions/wordcode"
# Codes made with 0.1.0 and 0.2.0 still decode with the models that shipped them.
models="$work/prefix/share/wordcode/models"
[ "$("$work/prefix/bin/wordcode" decode --model "$models/american-english-0.1.model" 3095A6C2)" = apple ]
[ "$("$work/prefix/bin/wordcode" decode --model "$models/american-english-0.2.model" 307F48C2)" = apple ]

cmake -S examples/consumer -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/with-cmake"
[ "$("$work/with-cmake/consumer")" = "$expected" ]
echo "install: example built with find_package runs"

cp -r examples/consumer "$work/with-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/with-pkg-config" consumer
[ "$("$work/with-pkg-config/consumer")" = "$expected" ]
echo "install: example built with pkg-config runs"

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
dpkg-deb -c "$deb" | grep -q ' ./usr/share/bash-completion/completions/wordcode$'
echo "install: the .deb holds the bash completion"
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
