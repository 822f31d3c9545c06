#!/bin/sh
# An optional part stays optional: with PostgreSQL's server headers hidden
# (a machine with the server and pg_config but not postgresql-server-dev-15),
# the README's build configures, says why the extension is left out, and
# builds; asked for with WORDCODE_POSTGRESQL=ON, configure fails and names
# what is missing. The headers are hidden in a mount namespace of its own,
# so nothing outside it changes. Run as root.
set -eu
cd "$(dirname "$0")/.."

headers=$(/usr/lib/postgresql/15/bin/pg_config --includedir-server)
[ -f "$headers/postgres.h" ] || { echo "optional-parts.sh: no $headers/postgres.h to hide" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs "$@" with an empty directory over the server's headers.
without_headers() {
    unshare -m sh -c 'mount -t tmpfs headers-hidden "$0" && exec "$@"' "$headers" "$@"
}

without_headers cmake -S . -B "$work/auto" -DWORDCODE_TESTS=OFF > "$work/auto.log"
grep -Fx -- '--   PostgreSQL extension: no (postgres.h not found; Debian: postgresql-server-dev-15)' \
    "$work/auto.log"
without_headers cmake --build "$work/auto" -j "$(nproc)" > /dev/null
[ ! -e "$work/auto/postgresql/wordcode.so" ]
"$work/auto/bin/roundtrip" | grep -q '^<              a>: 297CC832 0: <a   >$'

if without_headers cmake -S . -B "$work/on" -DWORDCODE_TESTS=OFF -DWORDCODE_POSTGRESQL=ON \
        > "$work/on.log" 2>&1; then
    echo "optional-parts.sh: WORDCODE_POSTGRESQL=ON configured without the server's headers" >&2
    exit 1
fi
grep -q 'PostgreSQL extension was asked for (WORDCODE_POSTGRESQL=ON)' "$work/on.log"
grep -q 'postgres.h not found' "$work/on.log"

# OFF checks for nothing and says so.
cmake -S . -B "$work/off" -DWORDCODE_TESTS=OFF -DWORDCODE_POSTGRESQL=OFF > "$work/off.log"
grep -Fx -- '--   PostgreSQL extension: no (WORDCODE_POSTGRESQL=OFF)' "$work/off.log"
echo "optional-parts.sh: the PostgreSQL extension stays optional"
