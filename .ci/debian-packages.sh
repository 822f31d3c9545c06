#!/bin/sh
# The Debian packages on a Debian system of their own: .ci/fresh-root.sh runs
# this in its fresh bookworm root, as root, from the clone whose build/ the
# README's commands made. It makes the packages with cpack -G DEB, requires
# lintian to find no error in any, then installs them with apt-get, a few at
# a time, and uses each as its user would: programs built on the library
# with CMake and with pkg-config, wordcode, the SQLite extension in the
# sqlite3 shell, the Python module in Debian's python3, the PostgreSQL one
# in a server of its own started as an unprivileged user on a Unix socket.
# Then it purges them all and checks that no file of theirs is left. Last
# it builds 0.3.0's one wordcode package from its commit, installs it, and
# upgrades it to this version's from a local apt repository, as a user of
# 0.3 would, then purges that too. It changes the system it runs on: run
# it in a root made for it.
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
packages="libwordcode$soversion libwordcode-dev wordcode libsqlite3-mod-wordcode python3-wordcode $pg_package"
for package in $packages; do
    say "$(basename "$(deb_of "$package")") $(stat -c %s "$(deb_of "$package")") bytes"
done
set -- "$debs"/*.deb
[ $# -eq 6 ] || fail "cpack made other packages than these: $*"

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

# --- The programs: they link the library statically, and depend on its
# package all the same, so that an upgrade of 0.3's package, which held
# it, keeps it (see the upgrade below).
install_packages wordcode
if readelf -d /usr/bin/wordcode | grep -q 'NEEDED.*libwordcode'; then
    fail "wordcode links libwordcode: the programs link the library statically"
fi
dpkg-deb -f "$(deb_of wordcode)" Depends | grep -q "libwordcode$soversion (>= $version)" \
    || fail "wordcode does not depend on libwordcode$soversion (>= $version)"
expect "what wordcode recommends" libsqlite3-mod-wordcode "$(dpkg-deb -f "$(deb_of wordcode)" Recommends)"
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
# 0.3's package put it in /usr/lib/sqlite3, the path its users load.
expect "the SQLite extension by 0.3's path" 811367531 \
    "$(sqlite3 :memory: ".load /usr/lib/sqlite3/wordcode" "SELECT wordcode_encode('apple')")"
say "the SQLite extension loads in the sqlite3 shell, by its path and by 0.3's"

# --- The Python module, in Debian's python3 (python3-numpy comes from
# Debian), from a directory outside the clone, so that the module imported
# is the package's.
install_packages python3-wordcode
expect "the Python module's encode, decode, version and shipped models" \
    "/usr/lib/python3/dist-packages/wordcode/__init__.py 811367531 apple $version D2177658" \
    "$(cd / && /usr/bin/python3 -c 'import importlib.metadata, wordcode
print(wordcode.__file__, wordcode.encode("apple"), wordcode.decode(811367531),
      importlib.metadata.version("wordcode"), wordcode.Model.shipped("american-english-0.1").fingerprint)')"
expect "the Python module's batch coder on numpy" "[811367531, 811367531]" \
    "$(cd / && /usr/bin/python3 -c 'import numpy, wordcode
print(wordcode.encode_many(numpy.array(["apple", "APPLE"])).tolist())')"
say "python3 -c 'import wordcode' works"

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

# --- The upgrade from 0.3.0, whose one wordcode package held the programs,
# the libraries and the SQLite extension: its package built from its commit
# (only what the package holds: no tests, benchmarks or PostgreSQL
# extension), installed, then this version's wordcode installed from a
# local apt repository of these packages, as from any repository: its
# dependency brings the library and its recommendation the SQLite
# extension, which 0.3's users load by 0.3's path still.
released=0.3.0
released_commit=6f665fbb3dd64f202924d34abdb188440df3ce4b
git cat-file -e "$released_commit^{commit}" 2> /dev/null \
    || fail "the clone does not hold $released's commit $released_commit (a shallow clone?)"
old=$work/$released
mkdir -p "$old/source"
git archive --format=tar "$released_commit" | tar -x -C "$old/source"
build_released() {
    cmake -S "$old/source" -B "$old/build" -DCMAKE_BUILD_TYPE=Release -DWORDCODE_TESTS=OFF \
        -DWORDCODE_POSTGRESQL=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DWORDCODE_EMCC=WORDCODE_EMCC-NOTFOUND || return
    cmake --build "$old/build" -j "$(nproc)" || return
    (cd "$old/build" && cpack -G DEB)
}
build_released > "$old/build.log" 2>&1 || { tail -50 "$old/build.log"; fail "building $released's package failed"; }
old_deb=$old/build/wordcode_${released}_$(dpkg --print-architecture).deb
[ -f "$old_deb" ] || fail "no package file $old_deb"
dpkg-deb --fsys-tarfile "$old_deb" | tar -t | sed 's,^\./,/,; s,/$,,' | grep -v '^/*$' \
    | sort -u > "$work/old-paths"
# Which paths of either version's packages the system has before.
sort -u "$work/old-paths" "$work/paths" | while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done > "$work/before-upgrade"
apt-get install -y -q --no-install-recommends "$old_deb" > "$work/apt.log" \
    || { cat "$work/apt.log"; fail "apt-get install of $released's package failed"; }
expect "$released's SQLite extension" 811367531 \
    "$(sqlite3 :memory: ".load /usr/lib/sqlite3/wordcode" "SELECT wordcode_encode('apple')")"
say "installed $released's wordcode package"

# A repository of these packages, which apt reads from a list of its own
# (its other sources and their lists untouched): what is installed already
# is all the rest needs.
repository=$work/repository
mkdir -p "$repository/lists/partial"
(cd "$debs" && dpkg-scanpackages --multiversion . /dev/null 2> /dev/null) > "$debs/Packages"
echo "deb [trusted=yes] file:$debs ./" > "$repository/sources.list"
set -- -o "Dir::Etc::SourceList=$repository/sources.list" -o "Dir::Etc::SourceParts=$repository/none" \
    -o "Dir::State::Lists=$repository/lists" -o APT::Sandbox::User=root
apt-get "$@" update -q > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update failed"; }
# As a user would: recommendations are installed.
apt-get "$@" install -y -q "$(deb_of wordcode)" > "$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "the upgrade of $released's package failed"; }
for package in wordcode "libwordcode$soversion" libsqlite3-mod-wordcode; do
    expect "$package after the upgrade" "install ok installed $version" \
        "$(dpkg-query -W -f '${Status} ${Version}' "$package" 2> /dev/null)"
done
expect "wordcode after the upgrade" "wordcode $version" "$(wordcode --version | cut -d ' ' -f 1-2)"
expect "the SQLite extension by $released's path after the upgrade" 811367531 \
    "$(sqlite3 :memory: ".load /usr/lib/sqlite3/wordcode" "SELECT wordcode_encode('apple')")"
[ -f "/usr/lib/libwordcode.so.$soversion" ] || fail "no /usr/lib/libwordcode.so.$soversion after the upgrade"
say "apt-get install of wordcode upgrades $released's package and brings libwordcode$soversion and libsqlite3-mod-wordcode"

# Purged, the upgraded packages leave nothing of either version.
upgraded="wordcode libwordcode$soversion libsqlite3-mod-wordcode"
for package in $upgraded; do
    dpkg -L "$package"
done | grep -v '^/\.$' | sort -u > "$work/upgraded-paths"
# shellcheck disable=SC2086 # one name a word
dpkg --purge $upgraded > "$work/purge.log" || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
left=$(sort -u "$work/upgraded-paths" "$work/old-paths" | comm -23 - "$work/before-upgrade" \
    | while read -r path; do
        if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
    done)
[ -z "$left" ] || fail "left after the upgrade and dpkg --purge: $left"
say "dpkg --purge after the upgrade leaves nothing of either version"
