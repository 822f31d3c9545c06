# Bash completion for wordcode: its commands, each command's options, the
# values of --format, the shipped models' names after --model, and files,
# however their names are quoted and whatever shell variables they begin
# with. Self-contained: bash builtins only (complete, compopt, compgen,
# shopt, eval and pathname expansion). Installed as
# share/bash-completion/completions/wordcode; tests/completion_test.sh keeps
# the options, --format's values and the shipped models' names in step with
# each --help.

_wordcode_options() {
    case $1 in
        encode) echo "--help --strict --pairs --from --decimal --signed --line-buffered --model" ;;
        decode) echo "--help --keep-padding --from --decimal --signed --line-buffered --model" ;;
        check) echo "--help --explain --json --strict --line-buffered --from --model" ;;
        collisions | stats) echo "--by-key --help --ignore-case --json --model" ;;
        model) echo "--help --show --json" ;;
        train) echo "--help --output --format --name --held-out --threads --json" ;;
        sweep) echo "--help --first --last --threads --json --model" ;;
        help) echo "--help" ;;
    esac
}

# The models built into wordcode, which --model and model take by name.
_wordcode_shipped_models() {
    echo "american-english-0.1 american-english-0.2 american-english-0.3"
}

# _wordcode_dequote WORD: reads WORD as the shell will, into the caller's
# "plain" (WORD with its quoting taken away and its variables expanded),
# "open" (the quote still open at the end, if one is), "before" (the part of
# plain before that quote: readline replaces only what follows it, and
# quotes what it puts there as that quote does), "typed" (what readline
# replaces, as typed), "varied" (set when that holds a variable) and
# "naming" (the name of a $NAME that ends the word). The
# quoting: \x; '...'; "...", where \ escapes only $ ` " \ and a newline;
# $'...'. The variables: $NAME and ${NAME}, outside single quotes; any
# other $ is itself, as it is to the shell until the word is whole.
_wordcode_dequote() {
    # shellcheck disable=SC2016 # the pattern of a $NAME, not an expansion
    local word=$1 quote='' ansi='' c i opened=0 variable_at=-1 name_form='^\$(\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*))'
    plain='' before='' varied='' naming=''
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        # A variable, where the shell would expand it: its value, read
        # without eval, since the name is a name and nothing else.
        if [[ $c == '$' && ($quote == '' || $quote == '"') && ${word:i} =~ $name_form ]]; then
            local name=${BASH_REMATCH[2]}${BASH_REMATCH[3]}
            plain+=${!name-}
            variable_at=$i
            ((i += ${#BASH_REMATCH[0]} - 1))
            # A name that ends the word may still be being typed.
            [[ -z ${BASH_REMATCH[3]} || $((i + 1)) -lt ${#word} ]] || naming=$name
            continue
        fi
        case $quote in
            "'")
                if [[ $c == "'" ]]; then quote=; else plain+=$c; fi
                ;;
            '"')
                if [[ $c == '"' ]]; then
                    quote=
                elif [[ $c == "\\" && ${word:i+1:1} == [\$\`\"\\$'\n'] ]]; then
                    ((++i))
                    [[ ${word:i:1} == $'\n' ]] || plain+=${word:i:1}
                else
                    plain+=$c
                fi
                ;;
            "\$'")
                if [[ $c == "\\" ]]; then
                    ansi+=${word:i:2}
                    ((++i))
                elif [[ $c == "'" ]]; then
                    plain+=${ansi@E} ansi='' quote=''
                else
                    ansi+=$c
                fi
                ;;
            *)
                if [[ $c == "\\" ]]; then
                    ((++i))
                    [[ ${word:i:1} == $'\n' ]] || plain+=${word:i:1}
                elif [[ $c == ["'\""] ]]; then
                    quote=$c before=$plain opened=$((i + 1))
                elif [[ $c == '$' && ${word:i+1:1} == ["'\""] ]]; then
                    ((++i))
                    quote=\$${word:i:1} before=$plain opened=$((i + 1))
                    [[ $quote == '$"' ]] && quote='"'
                else
                    plain+=$c
                fi
                ;;
        esac
    done
    [[ $quote == "\$'" ]] && plain+=${ansi@E}
    open=$quote
    [[ -n $open ]] || before='' opened=0
    typed=${word:opened}
    ((variable_at < opened)) || varied=1
}

# _wordcode_quoted TEXT OPEN: TEXT as the shell reads it back, into the
# caller's "quoted": in double quotes when OPEN is ", else with backslashes
# (a newline as $'\n', which a backslash would join to the next line).
_wordcode_quoted() {
    local text=$1 c i
    quoted=''
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [[ $2 == '"' ]]; then
            [[ $c == [\$\`\"\\] ]] && quoted+="\\"
            quoted+=$c
        elif [[ $c == $'\n' ]]; then
            quoted+="\$'\\n'"
        elif [[ $c == [A-Za-z0-9_./,:@+%^-] ]]; then
            quoted+=$c
        else
            quoted+="\\$c"
        fi
    done
}

# _wordcode_files WORD: sets COMPREPLY to the files whose names begin with
# WORD as the shell reads it, each name whole and unquoted: "complete -o
# filenames" has readline quote each as WORD is quoted. Not compgen -f, which
# writes one name a line (a name may hold a newline) and reads no quotes.
# Hidden files are offered too, as compgen -f offers them. A word with a
# variable keeps it as typed, as bash's own completion of files does.
_wordcode_files() {
    local plain open before typed varied naming tilde_prefix='^~([[:alnum:]._-]*)(/|$)' user home shown=
    _wordcode_dequote "$1"
    # readline would quote the $ of a variable, so where one was typed the
    # completions are quoted here, and readline is told not to.
    if [[ -n $varied ]]; then
        compopt -o noquote 2>/dev/null
    fi
    # $NAME at the end: the variables whose names begin with NAME.
    if [[ -n $naming ]]; then
        mapfile -t COMPREPLY < <(compgen -v -- "$naming")
        COMPREPLY=("${COMPREPLY[@]/#/"${typed%"$naming"}"}")
        return
    fi
    # An unquoted ~USER (USER may be empty) is a home; ~USER alone, a user.
    if [[ $1 =~ $tilde_prefix ]]; then
        user=${BASH_REMATCH[1]}
        if [[ -z ${BASH_REMATCH[2]} ]]; then
            mapfile -t COMPREPLY < <(compgen -u -- "$user")
            COMPREPLY=("${COMPREPLY[@]/#/"~"}")
            return
        fi
        eval "home=~$user" # safe: USER holds no character the shell reads
        if [[ $home != "~$user" ]]; then # else no such user, and no home
            plain=$home${plain:${#user}+1} shown="~$user"
        fi
    fi
    # Bash expands a ~ that begins a name it puts in quotes: ./ keeps a name's
    # own ~ from it.
    [[ -z $open || -n $before || -n $shown || $plain != "~"* ]] || plain=./$plain
    # The glob's own settings, and the user's put back after.
    local options=(nullglob dotglob failglob nocaseglob) were_on=() option
    for option in "${options[@]}"; do
        shopt -q "$option" && were_on+=("$option")
    done
    shopt -s nullglob dotglob
    shopt -u failglob nocaseglob
    COMPREPLY=("$plain"*) # what was typed is no pattern: *, ? and [ are names
    shopt -u "${options[@]}"
    ((${#were_on[@]} == 0)) || shopt -s "${were_on[@]}"
    # What was typed stays as it was: a variable, and so all of it, where
    # one was typed, else the ~; readline keeps what precedes an open quote.
    if [[ -n $varied ]]; then
        local i quoted
        for i in "${!COMPREPLY[@]}"; do
            _wordcode_quoted "${COMPREPLY[i]:${#plain}}" "$open"
            COMPREPLY[i]=$typed$quoted
        done
        return
    fi
    [[ -z $shown ]] || COMPREPLY=("${COMPREPLY[@]/#"$home"/"$shown"}")
    [[ -z $before ]] || COMPREPLY=("${COMPREPLY[@]#"$before"}")
}

# _wordcode_models WORD: the files, and the shipped models whose names begin
# with WORD, into COMPREPLY.
_wordcode_models() {
    _wordcode_files "$1"
    local plain open before typed varied naming name
    _wordcode_dequote "$1"
    [[ -z $varied && $plain != */* ]] || return 0
    for name in $(_wordcode_shipped_models); do
        [[ $name != "$plain"* ]] || COMPREPLY+=("${name#"$before"}")
    done
}

_wordcode() {
    local commands="encode decode check collisions stats model train sweep help"
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--model=FILE": bash splits the word at "=".
    if [[ $cur == "=" ]]; then
        cur=
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi
    local command=${COMP_WORDS[1]} i
    # After "--" every word is an item.
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == "--" ]]; then
            [[ $command != sweep ]] && _wordcode_files "$cur"
            return 0
        fi
    done
    case $prev in
        --model)
            _wordcode_models "$cur"
            return 0
            ;;
        --from | --output)
            _wordcode_files "$cur"
            return 0
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "model cpp hpp" -- "$cur")
            return 0
            ;;
        --name | --held-out | --threads | --first | --last)
            return 0 # a value of the user's own
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_wordcode_options "$command")" -- "$cur")
    elif [[ $command == help ]]; then
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [[ $command == model ]]; then
        _wordcode_models "$cur"
    elif [[ $command != sweep ]]; then
        _wordcode_files "$cur"
    fi
    return 0
}

complete -o filenames -F _wordcode wordcode
