# The bash completion, loaded in a plain bash (no bash-completion package)
# and asked for completions as bash asks: every command and every option
# that --help shows is offered, nothing else, files where files go, and the
# shipped models that --help names where a model goes.
# Run as: bash --norc --noprofile completion_test.sh WORDCODE COMPLETION_SCRIPT
. "$(dirname "$0")/script_checks.sh"
wordcode=$1
# shellcheck source=/dev/null
. "$2"

# The function that "complete -p" names: the script registers it.
function=$(complete -p wordcode 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || fail "the script registers no completion for wordcode"

# compopt, which works only under readline, says here what it was asked.
compopt() { completion_options+=" $*"; }

# complete_words WORD...: completes the last word, into COMPREPLY, and
# what it asked compopt into completion_options.
complete_words() {
    completion_options=''
    COMP_WORDS=(wordcode "$@")
    COMP_CWORD=$#
    COMP_LINE="wordcode $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" wordcode "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

# completions WORD...: what completing the last word offers, sorted, one a line.
completions() {
    complete_words "$@"
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect DESCRIPTION EXPECTED WORD...: the completions are exactly EXPECTED.
expect() {
    local description=$1 expected=$2 got
    shift 2
    got=$(completions "$@")
    [ "$got" = "$expected" ] || fail "$description: got [$got], expected [$expected]"
}

# expect_names TYPED NAME...: completing a file typed as TYPED offers exactly
# the NAMEs, each whole (a name may hold a newline).
expect_names() {
    local typed=$1 got expected
    shift
    complete_words encode "$typed"
    got=$(sorted_names "${COMPREPLY[@]}")
    expected=$(sorted_names "$@")
    [ "$got" = "$expected" ] || fail "typed $typed: got [$got], expected [$expected]"
}

# sorted_names NAME...: the NAMEs sorted, each as printf %q writes it.
sorted_names() {
    local sorted=()
    (($# == 0)) || mapfile -d '' sorted < <(printf '%s\0' "$@" | sort -z)
    ((${#sorted[@]} == 0)) || printf '%q\n' "${sorted[@]}"
}

# Long options as a --help lists them, sorted.
options_in_help() {
    "$wordcode" "$@" --help | sed -n 's/^  \(-[a-zA-Z],\)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p' | sort -u
}

# The options of a --help whose value is one of a fixed set, one a line as
# "--option VALUE...": the value's name ends in ":{a,b}", or the description
# reads "a (...), b (...) or c (...)", on the option's line or the next.
choices_in_help() {
    "$wordcode" "$@" --help | awk '
        function report(option, line, text) {
            if (match(line, /:\{[^}]*\}/)) {
                text = substr(line, RSTART + 2, RLENGTH - 3)
                gsub(/,/, " ", text)
                print option, text
                return
            }
            text = match(line, /[^ ]  +[^ ]/) ? substr(line, RSTART + RLENGTH - 1) : line
            gsub(/ \([^()]*\)/, "", text)
            if (text ~ /^[a-z0-9-]+(, [a-z0-9-]+)* or [a-z0-9-]+$/) {
                gsub(/,? or |, /, " ", text)
                print option, text
            }
        }
        waiting != "" {
            sub(/^ +/, "")
            report(waiting, $0)
            waiting = ""
            next
        }
        /^  (-[a-zA-Z],)?--[a-z][a-z-]* [A-Z]/ {
            option = $0
            sub(/^  (-[a-zA-Z],)?/, "", option)
            sub(/ .*/, "", option)
            if (match($0, /[^ ]  +[^ ]/) || index($0, ":{")) report(option, $0)
            else waiting = option
        }'
}

commands=$("$wordcode" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z]*\) .*/\1/p' | sort)
[ "$(echo "$commands" | wc -l)" -ge 9 ] || fail "too few commands in --help: $commands"
expect "the commands" "$commands" ""
expect "the program's options" "$(options_in_help)" -
for command in $commands; do
    expect "$command's options" "$(options_in_help "$command")" "$command" -
    while read -r option choices; do
        read -r -a choices <<<"$choices"
        values=$(printf '%s\n' "${choices[@]}" | sort)
        expect "$command $option's values" "$values" "$command" "$option" ""
        expect "$command $option=VALUE" "$values" "$command" "$option" = ""
        options_with_values+=" $command $option"
    done < <(choices_in_help "$command")
done
# Reading --help finds at least train's --format.
[[ ${options_with_values-} == *" train --format"* ]] ||
    fail "no fixed set of values found in train --help"

cd "$work" || exit 1
mkdir lists
touch words.txt wide.model 'two words.txt'
expect "a list" "words.txt" stats wo
expect "a directory" "lists" collisions --json li
expect "a name with a space" "two words.txt" encode tw
expect "--from's file" "words.txt" check --from wo
expect "--model's file" "wide.model" decode --model wi
expect "--model=FILE" "wide.model" encode --model = wi
expect "train's --output" "words.txt" train --output wo
expect "no value for --threads" "" sweep --threads ""
expect "sweep takes no items" "" sweep ""
expect "after --, items only" "words.txt" encode -- wo
expect "help names a command" "stats" help st
expect "help names one command" "" help stats ""
expect "a prefix of commands" "$(printf 'check\ncollisions')" c
# Where a model goes, the shipped models that --help names, and files.
models=$("$wordcode" encode --help | sed -n 's/.*the shipped model of this name (\([^)]*\)).*/\1/p')
models=$(echo "$models" | sed 's/, /\n/g' | sort)
[ "$(echo "$models" | wc -l)" -ge 3 ] || fail "too few shipped models in encode --help: $models"
expect "--model's files and models" "$(printf '%s\n' "$models" lists 'two words.txt' wide.model \
    words.txt | sort)" stats --model ""
for command in encode decode check collisions stats sweep; do
    expect "$command --model's models" "$models" "$command" --model amer
done
expect "--model=NAME" "$models" check --model = amer
expect "model's models" "$models" model amer
expect "a shipped model is no file in a directory" "" encode --model ./amer
expect "--from takes no model" "" encode --from amer
expect "a model is no item" "" encode amer
# A name that holds a newline is offered as one name, wherever files go.
touch $'new\nline.txt'
for words in "stats new" "check --from new" "decode --model = new" "encode -- new"; do
    # shellcheck disable=SC2086 # the words are split on purpose
    complete_words $words
    if [ "${#COMPREPLY[@]}" -ne 1 ] || [ "${COMPREPLY[0]}" != $'new\nline.txt' ]; then
        fail "a name with a newline after '$words': got ${#COMPREPLY[@]} names [${COMPREPLY[*]}]"
    fi
done

# Names typed quoted, or with backslashes: what is offered is each name whole
# and unquoted, for bash ("complete -o filenames") quotes it as the word was
# quoted. Each line: the word as typed, " ->", then the names offered, "|"
# between them, written as printf %b reads them. Where a quote is still open
# after the start of the word, readline replaces only what follows it, and
# the names offered are what follows it too.
touch "it's.txt" 'a*b.txt' aXb.txt 'say "hi".txt' 'back\slash.txt' .hidden
HOME=$work/home
mkdir "$HOME" "$HOME-sibling"
touch "$HOME/words.txt" "$HOME/two words.txt"
mkdir \~ && touch \~/tilde.txt # a quoted ~ is no home
while IFS= read -r line; do
    typed=${line%% ->*} line=${line#* ->}
    IFS='|' read -r -a names <<<"${line# }"
    for i in "${!names[@]}"; do printf -v 'names[i]' '%b' "${names[i]}"; done
    expect_names "$typed" "${names[@]}"
done <<'EOF'
tw -> two words.txt
two\ w -> two words.txt
'tw -> two words.txt
"two w -> two words.txt
'two w' -> two words.txt
$"two w -> two words.txt
'it -> it's.txt
it\' -> it's.txt
"it' -> it's.txt
$'it\' -> it's.txt
a\* -> a*b.txt
'a* -> a*b.txt
'a -> a*b.txt|aXb.txt
a? ->
a[ ->
say\ \" -> say "hi".txt
"say \" -> say "hi".txt
'say " -> say "hi".txt
back\\ -> back\\slash.txt
"back\s -> back\\slash.txt
new -> new\nline.txt
$'new\nl -> new\nline.txt
.h -> .hidden
tw"o w -> o words.txt
~/ -> ~/two words.txt|~/words.txt
~/two\ w -> ~/two words.txt
~/'two w -> two words.txt
\~/ -> ~/tilde.txt
'~/ -> ./~/tilde.txt
EOF
[ -z "$completion_options" ] || fail "a word without a variable asks compopt$completion_options"

# A variable stays as typed, as bash's own completion of files keeps it:
# readline, asked not to quote, puts back each name as offered, what
# follows the variable quoted as the word is. In single quotes a $ is itself.
mkdir -p "var/sub dir"
touch "var/sub dir/tar get.txt" "var/sub dir/target.txt" "var/sub dir/it's \$x.txt"
# shellcheck disable=SC2034 # the completion reads them by name
V=$work/var WORDCODE_COMPLETION_VARIABLE=1
while IFS= read -r line; do
    typed=${line%% ->*} line=${line#* ->}
    IFS='|' read -r -a names <<<"${line# }"
    for i in "${!names[@]}"; do printf -v 'names[i]' '%b' "${names[i]}"; done
    expect_names "$typed" "${names[@]}"
    [[ $completion_options == *"-o noquote"* || $typed == *'/"sub'* || $typed == "'"* ]] ||
        fail "typed $typed: readline is not asked to keep the names as offered"
done <<'EOF'
$V/sub\ dir/tar -> $V/sub\\ dir/tar\\ get.txt|$V/sub\\ dir/target.txt
"$V/sub dir/tar -> $V/sub dir/tar get.txt|$V/sub dir/target.txt
"$V/sub dir/it -> $V/sub dir/it's \\$x.txt
$V/sub\ dir/it -> $V/sub\\ dir/it\\'s\\ \\$x.txt
${V}/sub\ dir/targ -> ${V}/sub\\ dir/target.txt
"$V"/sub\ dir/targ -> "$V"/sub\\ dir/target.txt
$V/"sub dir/targ -> sub dir/target.txt
$WORDCODE_COMPLETION_VARIA -> $WORDCODE_COMPLETION_VARIABLE
"$WORDCODE_COMPLETION_VARIA -> $WORDCODE_COMPLETION_VARIABLE
'$V/ ->
EOF
# shellcheck disable=SC2016 # the $ is typed, for the completion to read
expect "a model is no variable's file" "" encode --model '$V/amer'

# A bare ~ is a user's home: users are offered, never a sibling of $HOME.
complete_words encode "~"
for name in "${COMPREPLY[@]}"; do
    [ "$name" != "~-sibling" ] || fail "~ offers $name, a sibling of \$HOME"
done
if user=$(id -un 2>/dev/null); then
    complete_words encode "~$user"
    [[ " ${COMPREPLY[*]} " == *" ~$user "* ]] || fail "~$user is not offered: [${COMPREPLY[*]}]"
fi

# The glob's settings are the completion's own, and the user's are kept.
shopt -s failglob nocaseglob
shopt -u nullglob dotglob
expect_names .h .hidden
expect_names AX
[ "$(shopt failglob nocaseglob nullglob dotglob | tr -s ' \t' ' ')" = "$(printf '%s\n' \
    'failglob on' 'nocaseglob on' 'nullglob off' 'dotglob off')" ] ||
    fail "the user's glob settings are changed: $(shopt failglob nocaseglob nullglob dotglob)"
finish completion
