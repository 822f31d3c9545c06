#!/bin/sh
# A plugin linking libwordcode.a, loaded with dlopen, codes words as wordcode
# does: the same code, and the code's text as wordcode decode prints it.
#   tests/c_interface_plugin_test.sh HOST PLUGIN WORDCODE
set -eu
[ $# -eq 3 ] || { echo "usage: c_interface_plugin_test.sh HOST PLUGIN WORDCODE" >&2; exit 2; }
host=$1 plugin=$2 wordcode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -- apple Zeus communication 'C++' '' 'two words' "$(printf 'caf\303\251')"
"$host" "$plugin" "$@" > "$work/plugin"
"$wordcode" encode -- "$@" > "$work/codes"
# xargs would drop the empty word's code; read the codes a line at a time.
while IFS= read -r code; do
    printf '%s %s\n' "$code" "$("$wordcode" decode "$code")"
done < "$work/codes" > "$work/wordcode"
cmp "$work/plugin" "$work/wordcode" || { diff "$work/plugin" "$work/wordcode"; exit 1; }
echo "the plugin codes $# words as wordcode does"
