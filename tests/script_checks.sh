# Shared by the shell tests: a scratch directory removed at exit, and fail,
# which counts a failed check; finish ends the script with the verdict.
# Sourced as: . "$(dirname "$0")/script_checks.sh"
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# finish NAME: says all NAME cases passed, or exits 1.
finish() {
    [ "$failures" -eq 0 ] && echo "all $1 cases passed"
    [ "$failures" -eq 0 ]
}
