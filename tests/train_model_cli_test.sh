#!/bin/sh
# train_model on bad input and on failed writes: a clear error, exit status 2,
# and the output file left exactly as it was; --help on standard output.
# Usage: train_model_cli_test.sh TRAIN_MODEL
trainer=$1
. "$(dirname "$0")/script_checks.sh"

# expect NAME STATUS STDERR_PATTERN ARGS...: runs the trainer with --output
# onto a file holding a sentinel and checks status, message and the file.
expect() {
    name=$1 status=$2 pattern=$3
    shift 3
    echo sentinel > "$work/out.cpp"
    "$trainer" "$@" --output "$work/out.cpp" > "$work/stdout" 2> "$work/stderr"
    got=$?
    [ "$got" -eq "$status" ] || fail "$name: exit status $got, expected $status"
    grep -q -- "$pattern" "$work/stderr" || fail "$name: stderr lacks '$pattern': $(cat "$work/stderr")"
    [ "$(cat "$work/out.cpp")" = sentinel ] || fail "$name: the output file was touched"
    [ ! -e "$work/out.cpp.tmp" ] || fail "$name: a temporary file was left behind"
}

printf 'apple\n' > "$work/good.txt"
: > "$work/empty.txt"
printf '\n\r\n\n' > "$work/blank.txt"
printf "it's\n" > "$work/apostrophes.txt"
printf 'apple\n' > "$work/unreadable.txt"
chmod 000 "$work/unreadable.txt"

expect "missing list" 2 "train_model: $work/missing.txt: No such file" "$work/missing.txt"
expect "missing list after a good one" 2 "$work/missing.txt" "$work/good.txt" "$work/missing.txt"
expect "empty list" 2 "$work/empty.txt: no words" "$work/empty.txt"
expect "only empty lines" 2 "$work/blank.txt: no words" "$work/blank.txt"
expect "only skipped words" 2 "$work/apostrophes.txt: no words" "$work/apostrophes.txt"
if [ "$(id -u)" -ne 0 ]; then  # root reads any file
    expect "unreadable list" 2 "$work/unreadable.txt: Permission denied" "$work/unreadable.txt"
fi
expect "no list" 2 "no word list given"
expect "unknown option" 2 "unknown option --fast" --fast "$work/good.txt"

for option in --help -h; do
    "$trainer" "$option" "$work/missing.txt" > "$work/stdout" 2> "$work/stderr"
    got=$?
    [ "$got" -eq 0 ] || fail "$option: exit status $got, expected 0"
    grep -q '^usage: train_model ' "$work/stdout" || fail "$option: no usage on stdout"
    [ ! -s "$work/stderr" ] || fail "$option: wrote to stderr: $(cat "$work/stderr")"
done
"$trainer" --help > /dev/full 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "--help onto a full disk: exit status $got, expected 2"
grep -q 'standard output: write error: ' "$work/stderr" || fail "--help onto a full disk: $(cat "$work/stderr")"

# A report that cannot be written fails the run before the table is replaced.
echo sentinel > "$work/out.cpp"
"$trainer" --report --output "$work/out.cpp" "$work/good.txt" > /dev/full 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "report onto a full disk: exit status $got, expected 2"
grep -q 'standard output: write error: ' "$work/stderr" || fail "report onto a full disk: $(cat "$work/stderr")"
[ "$(cat "$work/out.cpp")" = sentinel ] || fail "report onto a full disk: the output file was touched"

# A table that cannot be written in full (a file size limit of 512 bytes,
# with the signal ignored so that the write fails instead) leaves the old one.
echo sentinel > "$work/out.cpp"
(trap '' XFSZ; ulimit -f 1; exec "$trainer" --output "$work/out.cpp" "$work/good.txt") 2> "$work/stderr"
got=$?
[ "$got" -eq 2 ] || fail "write over the size limit: exit status $got, expected 2"
grep -q "cannot write $work/out.cpp.tmp: File too large" "$work/stderr" ||
    fail "write over the size limit: $(cat "$work/stderr")"
[ "$(cat "$work/out.cpp")" = sentinel ] || fail "write over the size limit: the output file was touched"
[ ! -e "$work/out.cpp.tmp" ] || fail "write over the size limit: a temporary file was left behind"

# A good run replaces the output and leaves no temporary file.
printf 'apple\r\nbanana\r\n\r\ncherry' > "$work/crlf.txt"
echo sentinel > "$work/out.cpp"
if "$trainer" --report --output "$work/out.cpp" "$work/crlf.txt" > "$work/stdout" 2> "$work/stderr"; then
    grep -q 'Generated file: do not edit by hand' "$work/out.cpp" || fail "good run: no table written"
    grep -q '4 lines read: 1 empty' "$work/stdout" || fail "good run: counts: $(cat "$work/stdout")"
    grep -q '3 unique words' "$work/stdout" || fail "good run: CRLF words not read as 3"
    [ ! -e "$work/out.cpp.tmp" ] || fail "good run: temporary file left behind"
else
    fail "good run failed: $(cat "$work/stderr")"
fi

finish train_model
