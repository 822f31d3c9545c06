#!/bin/sh
# Exits 0 where this machine runs 32-bit x86 programs, 1 where it cannot: a
# kernel without IA-32 emulation refuses them ("Exec format error"), and
# then neither the -m32 tests nor Wine's 32-bit programs can run, whatever
# the code. The stages that need them build what they can and say so.
set -u
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main(void) { return 0; }\n' > "$probe/probe.c"
gcc -m32 -o "$probe/probe" "$probe/probe.c" 2> /dev/null && "$probe/probe" 2> /dev/null && exit 0
exit 1
