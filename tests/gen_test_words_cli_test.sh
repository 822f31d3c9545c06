#!/bin/sh
# gen_test_words: --help on standard output, bad arguments and failed writes
# as exit status 2 with the output file left exactly as it was.
# Usage: gen_test_words_cli_test.sh GEN_TEST_WORDS
generator=$1
. "$(dirname "$0")/script_checks.sh"

for option in --help -h; do
    "$generator" "$option" > "$work/stdout" 2> "$work/stderr"
    got=$?
    [ "$got" -eq 0 ] || fail "$option: exit status $got, expected 0"
    grep -q '^usage: gen_test_words --output FILE$' "$work/stdout" || fail "$option: no usage on stdout"
    [ ! -s "$work/stderr" ] || fail "$option: wrote to stderr: $(cat "$work/stderr")"
done
"$generator" --help > /dev/full 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "--help onto a full disk: exit status $got, expected 2"
grep -q 'standard output: write error: ' "$work/stderr" || fail "--help onto a full disk: $(cat "$work/stderr")"

"$generator" --fast > "$work/stdout" 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "unknown option: exit status $got, expected 2"
grep -q '^usage: gen_test_words' "$work/stderr" || fail "unknown option: no usage on stderr"

# A list that cannot be written in full (a file size limit of 512 bytes, with
# the signal ignored so that the write fails instead) leaves the old file.
echo sentinel > "$work/out.cpp"
(trap '' XFSZ; ulimit -f 1; exec "$generator" --output "$work/out.cpp") 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "write over the size limit: exit status $got, expected 2"
grep -q "$work/out.cpp: cannot write: File too large" "$work/stderr" ||
    fail "write over the size limit: $(cat "$work/stderr")"
[ "$(cat "$work/out.cpp")" = sentinel ] || fail "write over the size limit: the output file was touched"
[ "$(ls -A "$work" | grep -c '^\.wordcode-')" -eq 0 ] ||
    fail "write over the size limit: a temporary file was left behind"

finish gen_test_words
