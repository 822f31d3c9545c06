#!/bin/sh
# The whole test suite in a 32-bit x86 build (-m32), where the coder's 64-bit
# products and 32-bit sums are compiled for a 32-bit machine. GoogleTest is
# built from Debian's sources for this ABI. Where the machine runs no 32-bit
# program, the build (which runs the 32-bit wordcode to make the tests'
# tables) is made without the tests, and the stage says that they did not run.
set -eu
cd "$(dirname "$0")/.."

if ! .ci/runs-32-bit-programs.sh; then
    echo "m32: this machine runs no 32-bit x86 program (Exec format error): the 32-bit build is made without its tests, which do not run here"
    cmake --preset m32 -DWORDCODE_TESTS=OFF
    cmake --build --preset m32 -j "$(nproc)"
    file build-m32/bin/roundtrip | grep -q 'ELF 32-bit'
    exit 0
fi
cmake --preset m32
cmake --build --preset m32 -j "$(nproc)"
file build-m32/bin/roundtrip | grep -q 'ELF 32-bit'
ctest --preset m32 -j "$(nproc)"
