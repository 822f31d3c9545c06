#!/bin/sh
# Installs, as root and only when missing, what CI needs beyond the tests:
# the 32-bit Windows cross compiler and Wine, 32-bit x86 libraries, clang
# with libFuzzer, clang-tidy, clang-format, valgrind, and the tools the
# package check uses.
set -eu

packages="g++-mingw-w64-i686 gcc-multilib g++-multilib wine wine32:i386 clang libclang-rt-14-dev clang-tidy clang-format valgrind pkg-config dpkg-dev man-db make file"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "install-ci-deps.sh: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
# shellcheck disable=SC2086 # the list is meant to split into words
apt-get install -y -q --no-install-recommends $missing
