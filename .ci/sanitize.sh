#!/bin/sh
# Every test under AddressSanitizer and UndefinedBehaviorSanitizer (the
# end-to-end tests run the sanitized programs), then roundtrip under valgrind.
set -eu
cd "$(dirname "$0")/.."

cmake --preset debug-sanitize
cmake --build --preset debug-sanitize -j "$(nproc)"
ctest --preset debug-sanitize -j "$(nproc)"

# valgrind cannot run beside the sanitizers' runtime: use the plain build.
valgrind --error-exitcode=1 -q build/bin/roundtrip > build/roundtrip-valgrind.txt
cmp build/roundtrip-valgrind.txt tests/data/expected_report.txt
echo "valgrind: roundtrip clean"
