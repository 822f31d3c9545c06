# The line reader's sample in docs/library.md counts the words of a list as
# wordcode stats does, whether the list ends its lines with LF or CRLF and
# whether it begins with a byte-order mark; std::getline, which keeps each
# CR, would find no exact word in the CRLF copy.
# Run as: sh word_list_sample_test.sh SAMPLE WORDCODE WORD_LIST...
. "$(dirname "$0")/script_checks.sh"
sample=$1 wordcode=$2
shift 2
cat "$@" | tr -d '\r' > "$work/lf.txt"
sed 's/$/\r/' "$work/lf.txt" > "$work/crlf.txt"
{ printf '\357\273\277'; cat "$work/crlf.txt"; } > "$work/mark-crlf.txt"

# wordcode stats: "words:   N" and "exact:   N (...)".
figures() {
    "$wordcode" stats "$1" |
        sed -n 's/^words: *\([0-9]*\)$/\1 words,/p; s/^exact: *\([0-9]*\) .*/\1 exact/p' |
        tr '\n' ' ' | sed 's/ $//'
}
expected=$(figures "$work/lf.txt")
case "$expected" in
    "0 words"* | *" 0 exact" | "") fail "the list has no exact words to count: <$expected>" ;;
esac
for list in lf.txt crlf.txt mark-crlf.txt; do
    got=$("$sample" "$work/$list") || fail "$list: the sample failed"
    [ "$got" = "$expected" ] || fail "$list: the sample counts <$got>, wordcode stats <$expected>"
    [ "$(figures "$work/$list")" = "$expected" ] ||
        fail "$list: wordcode stats counts <$(figures "$work/$list")>, not <$expected>"
done
finish "word list sample"
