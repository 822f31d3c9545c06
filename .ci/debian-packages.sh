#!/bin/sh
# The Debian packages on a Debian system of their own: .ci/fresh-root.sh runs
# this in its fresh bookworm root, as root, from the clone whose build/ the
# README's commands made. It makes the packages with cpack -G DEB, requires
# lintian to find no error in any, then installs them with apt-get, a few at
# a time, and uses each as its user would: programs built on the library
# with CMake and with pkg-config, wordcode, the SQLite extension in the
# sqlite3 shell, the PostgreSQL one in a server of its own started as an
# unprivileged user on a Unix socket. Last it purges them all and checks
# that no file of theirs is left. It changes the system it runs on: run it
# in a root made for it.
set -eu
cd "$(dirname "$0")/.."
export LC_ALL=C # one order for sort and comm

work=$(mktemp -d)
server=     # the PostgreSQL data directory, while a server runs on it
pg_bindir=
finish() {
    status=$?
    if [ -n "$server" ]; then
        runuser -u postgres -- "$pg_bindir/pg_ctl" stop -D "$server" -m immediate > /dev/null 2>&1
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

say() { echo "debian-packages: $*"; }
fail() {
    say "$*" >&2
    exit 1
}
# expect WHAT EXPECTED ACTUAL
expect() {
    [ "$3" = "$2" ] || fail "$1: '$3', not '$2'"
}

version=$(sed -n 's/^project(wordcode VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
soversion=${version%%.*}
multiarch=$(gcc -print-multiarch)
export DEBIAN_FRONTEND=noninteractive

# sqlite3 and lintian; pkg-config and dpkg-shlibdeps (dpkg-dev) for the
# programs built on the library.
apt-get install -y -q --no-install-recommends sqlite3 lintian pkg-config dpkg-dev > /dev/null

(cd build && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
mkdir "$work/debs"
mv build/*.deb "$work/debs/"
debs="$work/debs"
# The package of a name: its file, by Debian's naming of files.
deb_of() {
    set -- "$debs/$1_${version}_"*.deb
    [ -f "$1" ] || fail "no package file $1"
    echo "$1"
}
set -- "$debs"/postgresql-*-wordcode_*.deb
pg_package=$(basename "$1" | sed 's/_.*//')
pg_major=$(echo "$pg_package" | sed 's/^postgresql-\([0-9]*\)-wordcode$/\1/')
packages="libwordcode$soversion libwordcode-dev wordcode libsqlite3-mod-wordcode $pg_package"
for package in $packages; do
    say "$(basename "$(deb_of "$package")") $(stat -c %s "$(deb_of "$package")") bytes"
done
set -- "$debs"/*.deb
[ $# -eq 5 ] || fail "cpack made other packages than these: $*"

# lintian: no error; its warnings are shown.
# shellcheck disable=SC2046 # one file a word
lintian --fail-on error $(for p in $packages; do deb_of "$p"; done) || fail "lintian found errors"
say "lintian finds no error"

# The PostgreSQL extension's test, run as root by the test command, installs
# the extension with cmake --install: those of the package's files, owned by
# no package, go first, so that the package's files are its own and purging
# it leaves what was there before.
dpkg-deb --fsys-tarfile "$(deb_of "$pg_package")" | tar -t | sed -n 's,^\./\(.*[^/]\)$,/\1,p' \
    | while read -r file; do
        if [ -f "$file" ] && ! dpkg -S "$file" > /dev/null 2>&1; then
            rm "$file"
            rmdir --ignore-fail-on-non-empty "$(dirname "$file")"
        fi
    done

# Every path the packages hold, and which of them the system had before.
for package in $packages; do
    dpkg-deb --fsys-tarfile "$(deb_of "$package")" | tar -t | sed 's,^\./,/,; s,/$,,' | grep -v '^/*$'
done | sort -u > "$work/paths"
while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done < "$work/paths" > "$work/there-before"
# Only directories, such as /usr/lib, may be there already.
while read -r path; do
    if [ ! -d "$path" ] || [ -L "$path" ]; then
        fail "$path is there before any package is installed"
    fi
done < "$work/there-before"

# install PACKAGE...: with apt-get, from the package files.
install_packages() {
    files=
    for package in "$@"; do files="$files $(deb_of "$package")"; done
    # shellcheck disable=SC2086 # one file a word
    apt-get install -y -q --no-install-recommends $files > "$work/apt.log" \
        || { cat "$work/apt.log"; fail "apt-get install $* failed"; }
    say "installed $*"
}

# --- The library and its development files: programs built on them.
install_packages "libwordcode$soversion" libwordcode-dev
expected='apple 305C7C6B <apple  > fits'
expected_c='apple 305C7C6B <apple> exact, 19.3 bits'
cmake -S examples/consumer -B "$work/consumer-cmake" > /dev/null
cmake --build "$work/consumer-cmake" > /dev/null
expect "the consumer built with find_package(wordcode 1.0)" "$expected" "$("$work/consumer-cmake/consumer")"
cmake -S examples/c_consumer -B "$work/c-consumer-cmake" > /dev/null
cmake --build "$work/c-consumer-cmake" > /dev/null
expect "the C consumer built with find_package" "$expected_c" "$("$work/c-consumer-cmake/c_consumer")"
cp -r examples/consumer "$work/consumer-pkg-config"
make -s -C "$work/consumer-pkg-config" consumer
expect "the consumer built with pkg-config" "$expected" "$("$work/consumer-pkg-config/consumer")"
cp -r examples/c_consumer "$work/c-consumer-pkg-config"
make -s -C "$work/c-consumer-pkg-config"
expect "the C consumer on the shared library" "$expected_c" "$("$work/c-consumer-pkg-config/consumer")"
expect "the C consumer on the static library" "$expected_c" \
    "$("$work/c-consumer-pkg-config/consumer-static")"
say "programs built with find_package and with pkg-config run against /usr"
# A program on the shared library gets, through its shlibs file, a
# dependency on this package of this version or later.
mkdir "$work/shlibdeps" "$work/shlibdeps/debian"
echo "Source: consumer" > "$work/shlibdeps/debian/control"
depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$work/consumer-pkg-config/consumer" 2> /dev/null)
case $depends in
    *"libwordcode$soversion (>= $version)"*) say "a program on the library depends on libwordcode$soversion (>= $version)" ;;
    *) fail "dpkg-shlibdeps on a program built on the library: $depends" ;;
esac
# The package's version is 1.0's: an older major version is refused.
mkdir "$work/old"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(old LANGUAGES CXX)\nfind_package(wordcode 0.3 REQUIRED)\n' \
    > "$work/old/CMakeLists.txt"
if cmake -S "$work/old" -B "$work/old/build" > "$work/old.log" 2>&1; then
    fail "find_package(wordcode 0.3) accepted version $version"
fi
grep -q "wordcodeConfig.cmake, version: $version" "$work/old.log" \
    || { cat "$work/old.log"; fail "find_package(wordcode 0.3) failed for another reason"; }
say "find_package(wordcode 0.3) is refused"

# --- The programs: they link the library statically, and so need no package of it.
install_packages wordcode
if readelf -d /usr/bin/wordcode | grep -q 'NEEDED.*libwordcode'; then
    dpkg-deb -f "$(deb_of wordcode)" Depends | grep -q "libwordcode$soversion" \
        || fail "wordcode links libwordcode but does not depend on its package"
elif dpkg-deb -f "$(deb_of wordcode)" Depends | grep -q libwordcode; then
    fail "wordcode depends on a library package but links no libwordcode"
fi
wordcode --version | grep -qx "wordcode $version (built-in model [0-9A-F]\{8\})" \
    || fail "wordcode --version: $(wordcode --version)"
expect "a code of 0.2.0 decoded with its model" apple \
    "$(wordcode decode --model /usr/share/wordcode/models/american-english-0.2.model 307F48C2)"
say "wordcode --version and a decode with a shipped model work"

# --- The SQLite extension, in Debian's sqlite3.
install_packages libsqlite3-mod-wordcode
expect "the SQLite extension's wordcode_encode('apple')" "811367531|305C7C6B" \
    "$(sqlite3 :memory: ".load /usr/lib/$multiarch/sqlite3/wordcode" \
        "SELECT wordcode_encode('apple'), wordcode_hex(wordcode_encode('apple'))")"
say "the SQLite extension loads in the sqlite3 shell"

# --- The PostgreSQL extension, in a server run by the user postgres on a
# Unix socket in a directory of its own, reachable by no network.
install_packages "$pg_package"
pg_bindir=/usr/lib/postgresql/$pg_major/bin
pg_dir=$work/postgresql
chmod 711 "$work" # for the user postgres to reach its directory
mkdir "$pg_dir"
chown postgres "$pg_dir"
runuser -u postgres -- "$pg_bindir/initdb" -D "$pg_dir/data" -A trust -U postgres --no-sync \
    > "$work/initdb.log" || { cat "$work/initdb.log"; fail "initdb failed"; }
server=$pg_dir/data
runuser -u postgres -- "$pg_bindir/pg_ctl" start -D "$server" -w -l "$pg_dir/log" \
    -o "-c listen_addresses='' -k $pg_dir" > /dev/null || { cat "$pg_dir/log"; fail "the server did not start"; }
expect "CREATE EXTENSION wordcode, then wordcode_encode('apple')" "811367531|305C7C6B" \
    "$(runuser -u postgres -- "$pg_bindir/psql" -h "$pg_dir" -U postgres -d postgres -X -A -t -q \
        -v ON_ERROR_STOP=1 -c 'CREATE EXTENSION wordcode' \
        -c "SELECT wordcode_encode('apple'), wordcode_hex(wordcode_encode('apple'))")"
runuser -u postgres -- "$pg_bindir/pg_ctl" stop -D "$server" -m fast > /dev/null
server=
say "CREATE EXTENSION wordcode works in PostgreSQL $pg_major"

# --- Purged, they leave nothing: every path they installed (dpkg -L) that
# the system did not have before is gone.
for package in $packages; do
    dpkg -L "$package"
done | grep -v '^/\.$' | sort -u > "$work/listed"
cmp -s "$work/listed" "$work/paths" || {
    diff "$work/paths" "$work/listed" >&2
    fail "dpkg -L lists other paths than the packages hold"
}
# shellcheck disable=SC2086 # one name a word
dpkg --purge $packages > "$work/purge.log" || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
left=$(comm -23 "$work/listed" "$work/there-before" | while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done)
[ -z "$left" ] || fail "left after dpkg --purge: $left"
for package in $packages; do
    if dpkg-query -W -f '${Status}\n' "$package" 2> /dev/null | grep -qv '^unknown ok not-installed$'; then
        fail "$package is still known to dpkg: $(dpkg-query -W -f '${Status}' "$package")"
    fi
done
say "dpkg --purge leaves none of their $(wc -l < "$work/listed") paths"
