#!/bin/sh
# The whole test suite in a 32-bit x86 build (-m32), where the coder's 64-bit
# products and 32-bit sums are compiled for a 32-bit machine. GoogleTest is
# built from Debian's sources for this ABI.
set -eu
cd "$(dirname "$0")/.."

cmake -S . -B build-m32 -DCMAKE_CXX_FLAGS=-m32 -DWORDCODE_TESTS=ON \
    -DWORDCODE_GTEST_SOURCE=/usr/src/googletest
cmake --build build-m32 -j "$(nproc)"
file build-m32/bin/roundtrip | grep -q 'ELF 32-bit'
ctest --test-dir build-m32 --output-on-failure -j "$(nproc)"
