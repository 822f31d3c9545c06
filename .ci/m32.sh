#!/bin/sh
# The whole test suite in a 32-bit x86 build (-m32), where the coder's 64-bit
# products and 32-bit sums are compiled for a 32-bit machine. GoogleTest is
# built from Debian's sources for this ABI.
set -eu
cd "$(dirname "$0")/.."

cmake --preset m32
cmake --build --preset m32 -j "$(nproc)"
file build-m32/bin/roundtrip | grep -q 'ELF 32-bit'
ctest --preset m32 -j "$(nproc)"
