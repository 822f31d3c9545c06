#!/bin/sh
# What CI needs beyond the tests, installed as root where missing: the
# 32-bit Windows cross compiler and Wine, 32-bit x86 libraries, clang with
# libFuzzer, clang-tidy, clang-format, valgrind, the tools the package
# check uses, and debootstrap for the fresh Debian root.
set -eu
cd "$(dirname "$0")/.."
exec tools/install-deps.sh g++-mingw-w64-i686 gcc-multilib g++-multilib wine wine32:i386 \
    clang libclang-rt-14-dev clang-tidy clang-format valgrind pkg-config dpkg-dev man-db file \
    debootstrap
