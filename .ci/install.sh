#!/bin/sh
# The installed library and programs: install into a temporary prefix, check
# the licence is there, and build and run the example consumers, C++ and C,
# with find_package and with pkg-config, on the shared and the static
# library, a plugin linking the static one, and the SQLite extension; then
# build the Debian packages, check their copyright files and what each holds,
# install them with apt-get, and check wordcode --help, the man pages, the
# examples and the SQLite extension against the system install. Run as root.
set -eu
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected='apple 305C7C6B <apple  > fits'
expected_c='apple 305C7C6B <apple> exact, 19.3 bits'
version=$(sed -n 's/^project(wordcode VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
soversion=${version%.*}
case $version in 0.*) ;; *) soversion=${version%%.*} ;; esac

cmake --install build --prefix "$work/prefix"
test -f "$work/prefix/include/wordcode/word_coder.h"
# The public headers: the C++ API and what it includes (the coder, the batch
# coder, the built-in table and the constexpr walks, the model, the
# trainer, the line reader) and the C interface; no fast paths, no word
# analysis, no word list.
[ "$(ls "$work/prefix/include/wordcode" | tr '\n' ' ')" = \
    "batch_coder.h coding_walks.h compile_time.h context_model.h context_table.h fit_measure.h fit_search.h lines.h model.h model_check.h model_statistics.h normalization.h slice_rule.h trainer.h word_coder.h word_list.h wordcode.h wordcode.hpp " ]
# One library of the whole API, static and shared, and nothing else.
[ "$(cd "$work/prefix/lib" && ls libwordcode* | tr '\n' ' ')" = \
    "libwordcode.a libwordcode.so libwordcode.so.$soversion libwordcode.so.$version " ]
cmp LICENSE "$work/prefix/share/doc/wordcode/LICENSE"
cmp cli/wordcode-completion.bash "$work/prefix/share/bash-completion/completions/wordcode"
# Codes made with 0.1.0 and 0.2.0 still decode with the models that shipped them.
models="$work/prefix/share/wordcode/models"
old_model="$models/american-english-0.1.model"
[ "$("$work/prefix/bin/wordcode" decode --model "$old_model" 3095A6C2)" = apple ]
[ "$("$work/prefix/bin/wordcode" decode --model "$models/american-english-0.2.model" 307F48C2)" = apple ]

cmake -S examples/consumer -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/with-cmake"
[ "$("$work/with-cmake/consumer")" = "$expected" ]
echo "install: example built with find_package runs"

# pkg-config's wordcode is the shared library, found at run time by LD_LIBRARY_PATH.
cp -r examples/consumer "$work/with-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/with-pkg-config" consumer
[ "$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/with-pkg-config/consumer")" = "$expected" ]
readelf -d "$work/with-pkg-config/consumer" | grep -q "NEEDED.*\[libwordcode.so.$soversion\]"
echo "install: example built with pkg-config runs on libwordcode.so.$soversion"

# The C consumer: with find_package on the shared library, in C alone, and
# by pkg-config on each library; the static one needs no library at run time.
cmake -S examples/c_consumer -B "$work/c-with-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/c-with-cmake"
[ "$("$work/c-with-cmake/c_consumer")" = "$expected_c" ]
cp -r examples/c_consumer "$work/c-with-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/c-with-pkg-config"
[ "$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/c-with-pkg-config/consumer")" = "$expected_c" ]
[ "$("$work/c-with-pkg-config/consumer-static")" = "$expected_c" ]
if readelf -d "$work/c-with-pkg-config/consumer-static" | grep -q 'NEEDED.*libwordcode'; then
    echo "install: consumer-static needs a shared wordcode library" >&2
    exit 1
fi
echo "install: the C example runs on the shared and on the static library"

# The C interface's checks, built with gcc -std=c99 -pedantic against each
# installed library and compared with the installed wordcode.
c_flags="-std=c99 -Wall -Wextra -pedantic -Werror"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
gcc $c_flags $(pkg-config --cflags wordcode) -o "$work/check-shared" tests/c_interface_check.c \
    $(pkg-config --libs wordcode)
# shellcheck disable=SC2046,SC2086
gcc $c_flags $(pkg-config --cflags wordcode-static) -o "$work/check-static" tests/c_interface_check.c \
    $(pkg-config --libs wordcode-static)
printf 'apple\nZeus\n\ncommunication\nC++\n' > "$work/words"
"$work/prefix/bin/wordcode" encode < "$work/words" > "$work/codes"
for linked in shared static; do
    check="$work/check-$linked"
    LD_LIBRARY_PATH="$work/prefix/lib" "$check" errors "$version" "$old_model"
    LD_LIBRARY_PATH="$work/prefix/lib" "$check" encode < "$work/words" | cmp - "$work/codes"
    "$work/prefix/bin/wordcode" decode < "$work/codes" > "$work/texts"
    LD_LIBRARY_PATH="$work/prefix/lib" "$check" decode < "$work/codes" | cmp - "$work/texts"
done
echo "install: the C interface checks pass on both installed libraries"

# A plugin: a shared object linking the static library, loaded with dlopen.
# shellcheck disable=SC2046,SC2086
gcc $c_flags -shared -fPIC -o "$work/plugin.so" tests/c_interface_plugin.c \
    $(pkg-config --cflags --libs wordcode-static)
# shellcheck disable=SC2086
gcc $c_flags -o "$work/plugin-host" tests/c_interface_plugin_host.c
sh tests/c_interface_plugin_test.sh "$work/plugin-host" "$work/plugin.so" "$work/prefix/bin/wordcode"
unset PKG_CONFIG_PATH

# Codes at compile time: a switch over "word"_wc labels, built both ways.
compile_time_expected='jump BF97A211 jumps
Run AF28C38E runs
walk CFDE4823 is not a command'
cmake -S examples/compile_time -B "$work/compile-time-cmake" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/compile-time-cmake"
[ "$("$work/compile-time-cmake/compile_time" jump Run walk)" = "$compile_time_expected" ]
cp -r examples/compile_time "$work/compile-time-pkg-config"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" make -C "$work/compile-time-pkg-config" compile_time
[ "$("$work/compile-time-pkg-config/compile_time" jump Run walk)" = "$compile_time_expected" ]
echo "install: the compile-time example built with find_package and with pkg-config runs"

# The SQLite extension, in lib/sqlite3: it needs no libwordcode, and loads.
extension="$work/prefix/lib/sqlite3/wordcode"
if ldd "$extension.so" | grep libwordcode; then
    echo "install: the SQLite extension needs a shared wordcode library" >&2
    exit 1
fi
[ "$(sqlite3 :memory: ".load $extension" "SELECT wordcode_hex(wordcode_encode('apple'))")" = 305C7C6B ]
echo "install: the SQLite extension loads in the sqlite3 shell"

# A table trained by the installed wordcode, compiled into a program of its own.
cp -r examples "$work/examples"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" WORDCODE="$work/prefix/bin/wordcode" \
    make -C "$work/examples/trained_table" trained_table
LD_LIBRARY_PATH="$work/prefix/lib" "$work/examples/trained_table/trained_table" banana | grep -q '^banana [0-9A-F]\{8\} <banana *> fits$'
echo "install: a program built on a trained table runs"

# The Debian packages: the library, its development files, the programs and
# the SQLite extension (the PostgreSQL one is the fresh root's to install).
(cd build && cpack)
multiarch=$(gcc -print-multiarch)
packages="libwordcode$soversion libwordcode-dev wordcode libsqlite3-mod-wordcode"
debs=
for package in $packages; do
    deb=$(ls "build/${package}_${version}_"*.deb)
    dpkg-deb --info "$deb"
    # Debian's place for the licence, in its machine-readable format.
    copyright=./usr/share/doc/$package/copyright
    [ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$copyright" | head -n 1)" = \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]
    debs="$debs ./$deb"
done
echo "install: each .deb holds the licence as /usr/share/doc/<package>/copyright"
contains() { dpkg-deb -c "build/${1}_${version}_"*.deb | grep -q " ./$2\$"; }
# The shared library in its own package, which names it for packages built on it.
contains "libwordcode$soversion" "usr/lib/libwordcode.so.$version"
dpkg-deb --ctrl-tarfile "build/libwordcode${soversion}_${version}_"*.deb | tar -xO ./shlibs \
    | grep -qx "libwordcode $soversion libwordcode$soversion (>= $version)"
contains libwordcode-dev usr/lib/libwordcode.a
contains libwordcode-dev "usr/lib/libwordcode.so -> libwordcode.so.$soversion"
contains wordcode usr/share/bash-completion/completions/wordcode
contains libsqlite3-mod-wordcode "usr/lib/$multiarch/sqlite3/wordcode.so"
echo "install: the packages hold the libraries, the bash completion and the SQLite extension"
# shellcheck disable=SC2086 # one file a word
apt-get install -y -q $debs
wordcode --help | grep -q 'Usage: wordcode'
wordcode --version | grep -qx "wordcode $version (built-in model [0-9A-F]\{8\})"
MANPAGER=cat man wordcode | grep -q 'pack short words into 32-bit codes'
MANPAGER=cat man roundtrip | grep -q 'round-trip report'
roundtrip | cmp - tests/data/expected_report.txt
[ "$(sqlite3 :memory: ".load /usr/lib/$multiarch/sqlite3/wordcode" 'SELECT wordcode_decode(811367531)')" = apple ]
cmake -S examples/consumer -B "$work/with-system"
cmake --build "$work/with-system"
[ "$("$work/with-system/consumer")" = "$expected" ]
make -C "$work/c-with-pkg-config" clean all
[ "$("$work/c-with-pkg-config/consumer")" = "$expected_c" ]
[ "$("$work/c-with-pkg-config/consumer-static")" = "$expected_c" ]
# shellcheck disable=SC2086 # one name a word
apt-get purge -y -q $packages
echo "install: the packages install, wordcode --help, the man pages and the SQLite extension work"
