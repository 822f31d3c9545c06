#!/bin/sh
# The extension stands alone: it needs no libwordcode where it is loaded,
# and exports its entry point only, so that no other library's names are
# taken for its own.
#   self_contained_test.sh EXTENSION NM
set -eu
if ldd "$1" | grep libwordcode; then
    echo "self_contained_test: $1 needs a shared wordcode library" >&2
    exit 1
fi
exported=$("$2" -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ { printf "%s ", $3 }')
if [ "$exported" != "sqlite3_wordcode_init " ]; then
    echo "self_contained_test: $1 exports: $exported" >&2
    exit 1
fi
