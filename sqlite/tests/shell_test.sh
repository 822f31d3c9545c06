#!/bin/sh
# The extension in the sqlite3 shell, loaded with .load: the codes of
# generated words and of a sample of the dictionary are those of wordcode
# encode, their decoding that of wordcode decode, with the built-in model
# and with a model file registered by its fingerprint; a generated column
# with an index answers a lookup by code; a database whose model is stored
# in it by wordcode_add_model(readfile(...)) needs only .load in a new
# shell, and its .dump restores every row in a new database; and an error
# ends the shell with status 1 and wordcode's message.
#   shell_test.sh EXTENSION WORDCODE SHIPPED_MODEL_FILE
set -eu
extension=$1
wordcode=$2
shipped_file=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "shell_test: $*" >&2
    exit 1
}
in_shell() {
    sqlite3 -batch "$work/words.db" ".load $extension" "$@"
}
# The shell registers the model first, quietly.
registered() {
    in_shell "CREATE TEMP TABLE registered AS SELECT wordcode_register('$model')" "$@"
}

# 0 to 12 characters of letters, digits, punctuation and spaces, from a
# fixed seed; then every 25th word of the dictionary.
awk 'BEGIN {
    srand(23)
    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_+#@/\047"
    for (i = 0; i < 2000; ++i) {
        word = ""
        for (n = int(rand() * 13); n > 0; --n) word = word substr(chars, int(rand() * length(chars)) + 1, 1)
        print word
    }
}' > "$work/words"
awk 'NR % 25 == 0' /usr/share/dict/american-english >> "$work/words"
printf 'apple\n' >> "$work/words"
sed "s/'/''/g; s/.*/INSERT INTO words (word) VALUES ('&');/" "$work/words" > "$work/insert.sql"
in_shell "CREATE TABLE words (word TEXT)" "BEGIN" ".read $work/insert.sql" "COMMIT"
[ "$(in_shell "SELECT count(*) FROM words")" = "$(wc -l < "$work/words")" ] || fail "words not stored"

# A model that no build ships, trained on these words and named by the
# fingerprint that registering it gives; the shipped one by its own.
"$wordcode" train --output "$work/trained.model" "$work/words" 2> /dev/null
shipped=$(in_shell "SELECT wordcode_fingerprint('$(basename "$shipped_file" .model)')")
[ "$shipped" = "$("$wordcode" model "$shipped_file" | awk '$1 == "fingerprint:" { print $2 }')" ] ||
    fail "the shipped model's fingerprint differs"
model=$work/trained.model
fingerprint=$(in_shell "SELECT wordcode_register('$model')")

for with_model in "" "--model $model" "--model $shipped_file"; do
    sql_model=""
    case $with_model in
        "") ;;
        *"$shipped_file") sql_model=", '$shipped'" ;;
        *) sql_model=", '$fingerprint'" ;;
    esac
    # shellcheck disable=SC2086 # the option and its file are two words
    "$wordcode" encode --decimal $with_model < "$work/words" > "$work/codes"
    registered "SELECT wordcode_encode(word$sql_model) FROM words ORDER BY rowid" |
        cmp - "$work/codes" || fail "codes differ ($with_model)"
    # shellcheck disable=SC2086
    "$wordcode" encode $with_model < "$work/words" | "$wordcode" decode $with_model > "$work/texts"
    registered "SELECT wordcode_decode(wordcode_encode(word$sql_model)$sql_model) FROM words ORDER BY rowid" |
        cmp - "$work/texts" || fail "decoded texts differ ($with_model)"
done
echo "shell_test: $(wc -l < "$work/words") codes and texts agree with wordcode"

# The generated column, stored, and its index: the plan searches the index,
# and the lookup finds every word of that code.
apple=$("$wordcode" encode --decimal apple)
plan=$(in_shell "CREATE TABLE names (name TEXT,
                   code INTEGER GENERATED ALWAYS AS (wordcode_encode(name)) STORED)" \
    "CREATE INDEX names_by_code ON names (code)" \
    "INSERT INTO names (name) SELECT word FROM words" \
    "EXPLAIN QUERY PLAN SELECT name FROM names WHERE code = $apple")
case $plan in
    *"SEARCH names USING INDEX names_by_code (code=?)"*) ;;
    *) fail "the lookup does not use the index: $plan" ;;
esac
in_shell "SELECT name FROM names WHERE code = wordcode_encode('apple') ORDER BY rowid" > "$work/found"
"$wordcode" encode --decimal < "$work/words" > "$work/codes"
paste -d '\t' "$work/codes" "$work/words" | sed -n "s/^$apple\t//p" | cmp - "$work/found" ||
    fail "the lookup by code differs"
grep -qx apple "$work/found" || fail "the lookup misses apple"
echo "shell_test: the generated column's index answers a lookup by code"

# Errors: the shell stops with status 1 and shows the message.
printf 'wordcode-model 1\n' > "$work/short.model"
expect_error() {
    if in_shell "SELECT $1" > "$work/out" 2> "$work/error"; then
        fail "SELECT $1 succeeded"
    fi
    grep -qxF "Error: stepping, $2" "$work/error" || fail "SELECT $1: $(cat "$work/error")"
}
expect_error "wordcode_decode('305C7C6B')" \
    "wordcode_decode: the code is text, not an integer from -2147483648 to 4294967295"
expect_error "wordcode_hex(4294967296)" \
    "wordcode_hex: the code is 4294967296, not an integer from -2147483648 to 4294967295"
expect_error "wordcode_encode(x'6100')" "wordcode_encode: the word holds a NUL byte"
expect_error "wordcode_decode(0, '$fingerprint')" \
    "wordcode_decode: no model of fingerprint $fingerprint is shipped or stored in this database, or registered in this connection: store it first with wordcode_add_model(text)"
expect_error "wordcode_encode('a', 'models/$(basename "$model")')" \
    "wordcode_encode: the model 'models/$(basename "$model")' is neither a shipped model's name nor a fingerprint (8 hexadecimal digits): a model's text is stored by wordcode_add_model(text), which gives the fingerprint to name it by"
for file in "$work/short.model" "$work/missing.model"; do
    message=$("$wordcode" encode --model "$file" a 2>&1 >/dev/null || true)
    expect_error "wordcode_register('$file')" "${message#wordcode: }"
done
echo "shell_test: errors end the shell with wordcode's messages"

# A stored model: the database carries it. A new shell writes, reads,
# vacuums and checks it with .load alone; its .dump, read into a new file
# after .load, gives every row back, the index and the column included.
rm -f "$work/stored.db" "$work/restored.db"
in_stored() {
    sqlite3 -batch "$work/stored.db" ".load $extension" "$@"
}
[ "$(in_stored "SELECT wordcode_add_model(readfile('$model'))")" = "$fingerprint" ] ||
    fail "wordcode_add_model gives another fingerprint"
in_stored "CREATE TABLE names (name TEXT,
             code INTEGER GENERATED ALWAYS AS (wordcode_encode(name, '$fingerprint')) STORED)" \
    "CREATE INDEX names_by_code ON names (code)" \
    "CREATE INDEX names_by_text ON names (wordcode_decode(code, '$fingerprint'))" \
    "INSERT INTO names (name) VALUES ('kiwi'), ('apple')"
in_stored "INSERT INTO names (name) VALUES ('quince')" "VACUUM" > /dev/null
[ "$(in_stored "PRAGMA integrity_check")" = ok ] || fail "the stored model's database is not sound"
in_stored "SELECT name, code FROM names ORDER BY rowid" > "$work/stored_rows"
printf 'kiwi\napple\nquince\n' > "$work/stored_words"
"$wordcode" encode --decimal --model "$model" < "$work/stored_words" > "$work/stored_codes"
paste -d '|' "$work/stored_words" "$work/stored_codes" | cmp - "$work/stored_rows" ||
    fail "the stored model's rows differ from wordcode's codes"
sqlite3 -batch "$work/stored.db" .dump > "$work/dump.sql"
sqlite3 -batch -cmd ".load $extension" "$work/restored.db" < "$work/dump.sql" 2> "$work/error" ||
    fail "the dump does not load: $(cat "$work/error")"
[ ! -s "$work/error" ] || fail "the dump loads with errors: $(cat "$work/error")"
sqlite3 -batch "$work/restored.db" ".load $extension" "SELECT name, code FROM names ORDER BY rowid" |
    cmp - "$work/stored_rows" || fail "the restored rows differ"
[ "$(sqlite3 -batch "$work/restored.db" ".load $extension" "PRAGMA integrity_check")" = ok ] ||
    fail "the restored database is not sound"
echo "shell_test: a stored model travels in the database and its dump"
