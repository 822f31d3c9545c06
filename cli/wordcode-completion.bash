# Bash completion for wordcode: its commands, each command's options, the
# values of --format, and files. Self-contained: bash's own complete and
# compgen only. Installed as share/bash-completion/completions/wordcode;
# tests/completion_test.sh keeps the options in step with each --help.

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
            [[ $command != sweep ]] && mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
        fi
    done
    case $prev in
        --model | --from | --output)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "model cpp" -- "$cur")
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
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -o filenames -F _wordcode wordcode
