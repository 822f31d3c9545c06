# Bash completion for wordcode: its commands, each command's options, the
# values of --format, and files, however their names are quoted.
# Self-contained: bash builtins only (complete, compgen, shopt, eval and
# pathname expansion). Installed as share/bash-completion/completions/wordcode;
# tests/completion_test.sh keeps the options and --format's values in step
# with each --help.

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

# _wordcode_dequote WORD: reads WORD as the shell will, into the caller's
# "plain" (WORD with its quoting taken away), "open" (the quote still open at
# the end, if one is) and "before" (the part of plain before that quote:
# readline replaces only what follows it, and quotes what it puts there as
# that quote does). The quoting: \x; '...'; "...", where \ escapes only $ `
# " \ and a newline; $'...'.
_wordcode_dequote() {
    local word=$1 quote='' ansi='' c i
    plain='' before=''
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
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
                    quote=$c before=$plain
                elif [[ $c == '$' && ${word:i+1:1} == ["'\""] ]]; then
                    ((++i))
                    quote=\$${word:i:1} before=$plain
                    [[ $quote == '$"' ]] && quote='"'
                else
                    plain+=$c
                fi
                ;;
        esac
    done
    [[ $quote == "\$'" ]] && plain+=${ansi@E}
    open=$quote
    [[ -n $open ]] || before=''
}

# _wordcode_files WORD: sets COMPREPLY to the files whose names begin with
# WORD as the shell reads it, each name whole and unquoted: "complete -o
# filenames" has readline quote each as WORD is quoted. Not compgen -f, which
# writes one name a line (a name may hold a newline) and reads no quotes.
# Hidden files are offered too, as compgen -f offers them.
_wordcode_files() {
    local plain open before tilde_prefix='^~([[:alnum:]._-]*)(/|$)' user home shown=
    _wordcode_dequote "$1"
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
    # The ~ stays as typed, and readline keeps what precedes an open quote.
    [[ -z $shown ]] || COMPREPLY=("${COMPREPLY[@]/#"$home"/"$shown"}")
    [[ -z $before ]] || COMPREPLY=("${COMPREPLY[@]#"$before"}")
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
        --model | --from | --output)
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
    elif [[ $command != sweep ]]; then
        _wordcode_files "$cur"
    fi
    return 0
}

complete -o filenames -F _wordcode wordcode
