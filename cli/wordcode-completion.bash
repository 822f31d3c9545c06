# Bash completion for wordcode: its commands, each command's options, the
# values of --format, and files. Self-contained: bash builtins only (complete,
# compgen, shopt and pathname expansion). Installed as
# share/bash-completion/completions/wordcode; tests/completion_test.sh keeps
# the options and --format's values in step with each --help.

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

# _wordcode_files WORD: sets COMPREPLY to the files whose names begin with
# WORD, each name whole. Not compgen -f, which writes one name a line: a name
# may hold a newline. Hidden files are offered too, as compgen -f offers them.
_wordcode_files() {
    local word=$1 home=
    if [[ $word == "~"[!/]* ]]; then # ~user: only compgen knows other homes
        mapfile -t COMPREPLY < <(compgen -f -- "$word")
        return
    elif [[ $word == "~"* ]]; then
        home=$HOME
        word=$home${word:1}
    fi
    # The glob's own settings, and the user's put back after.
    local options=(nullglob dotglob failglob nocaseglob) were_on=() option
    for option in "${options[@]}"; do
        shopt -q "$option" && were_on+=("$option")
    done
    shopt -s nullglob dotglob
    shopt -u failglob nocaseglob
    COMPREPLY=("$word"*)
    shopt -u "${options[@]}"
    ((${#were_on[@]} == 0)) || shopt -s "${were_on[@]}"
    # The user's ~ stays as typed.
    [[ -z $home ]] || COMPREPLY=("${COMPREPLY[@]/#"$home"/"~"}")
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
