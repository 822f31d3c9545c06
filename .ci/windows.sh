#!/bin/sh
# The 32-bit Windows build (MinGW-w64) run under Wine: its report must be
# the native report line for line, and so must the C interface's checks,
# built with MinGW's C compiler against the static library as a C user would. Windows text mode ends each line with
# CR LF, so a Windows user gets exactly the native bytes with a CR before
# every LF; that is what is checked. Wine's start-up noise on standard
# error goes to the log, not into the comparison. Where the machine runs no
# 32-bit program, Wine cannot start one either: everything is built, the
# native side runs, and each comparison says that it did not run.
set -eu
cd "$(dirname "$0")/.."
if .ci/runs-32-bit-programs.sh; then
    wine_runs=yes
else
    wine_runs=no
    echo "windows: this machine runs no 32-bit x86 program (Exec format error), so Wine runs none: the programs are built, not run"
fi

cmake --preset win32
# Everything, for the install that the compile-time example builds against.
cmake --build --preset win32 -j "$(nproc)"
i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -pedantic -Werror -I build-win32/include \
    -o build-win32/bin/c_interface_check.exe tests/c_interface_check.c build-win32/lib/libwordcode.a \
    -static -lstdc++ -lm

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
native=build/bin
windows=build-win32/bin

# run_both NAME PROGRAM ARGS...: the same command natively and under Wine;
# $ignore, when set, is a sed expression applied to both outputs first, and
# $input, when set, a file that each reads as its standard input.
run_both() {
    name=$1
    shift
    program=$1
    shift
    "$native/$program" "$@" < "${input:-/dev/null}" > "$work/$name.native" 2> /dev/null \
        && native_status=0 || native_status=$?
    [ -f "$windows/$program.exe" ] || { echo "windows: $name: $windows/$program.exe not built"; exit 1; }
    if [ "$wine_runs" = no ]; then
        echo "windows: $name: not run under Wine"
        return 0
    fi
    wine "$windows/$program.exe" "$@" < "${input:-/dev/null}" > "$work/$name.windows" \
        2> "$work/$name.wine-stderr" && windows_status=0 || windows_status=$?
    sed 's/^/  wine stderr: /' "$work/$name.wine-stderr"
    if [ -n "${ignore:-}" ]; then
        sed -i -E "$ignore" "$work/$name.native" "$work/$name.windows"
    fi
    [ "$native_status" -eq "$windows_status" ] || {
        echo "windows: $name: exit status $windows_status, natively $native_status"
        exit 1
    }
    lines=$(wc -l < "$work/$name.windows")
    crlf=$(grep -c "$(printf '\r')\$" "$work/$name.windows" || true)
    [ "$lines" -eq "$crlf" ] || {
        echo "windows: $name: $crlf of $lines lines end with CR LF"
        exit 1
    }
    tr -d '\r' < "$work/$name.windows" | cmp - "$work/$name.native" || {
        echo "windows: $name: output differs from the native output"
        exit 1
    }
    echo "windows: $name: $lines lines, the native output with CR LF line ends"
}

run_both report roundtrip
cmp "$work/report.native" tests/data/expected_report.txt
run_both encode wordcode encode a apple Zeus "" Communication
run_both decode wordcode decode 297CC832 0x00040000 ffffffff 0
run_both check wordcode check --explain a communication
run_both stats wordcode stats --json tests/data/stats_words.txt
# Models: the built-in table shown, and a code of the old table decoded.
run_both model-show wordcode model --show
run_both old-model wordcode decode --model models/american-english-0.1.model 3095A6C2 ABCBFC74
run_both model-0.2 wordcode decode --model models/american-english-0.2.model 307F48C2 ABC3A708
# The sweep's threads on Windows: the same counts, whatever the timing.
ignore='s/"seconds": [0-9.]+, //' run_both sweep wordcode sweep --first 297C0000 --last 297CFFFF --threads 2 --json
# The C interface: its error paths, and codes, texts and verdicts as the
# native build's (and so as wordcode's, which the test suite compares).
version=$(sed -n 's/^project(wordcode VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
run_both c-errors c_interface_check errors "$version" models/american-english-0.1.model
printf 'apple\nZeus\n\ncommunication\nC++\ntwo words\ncaf\303\251\n' > "$work/words"
input="$work/words" run_both c-encode c_interface_check encode
# The bits to 9 decimals: Windows' log2 may differ from glibc's in the last bits.
input="$work/words" ignore='s/ ([0-9]+\.[0-9]{9})[0-9]*/ \1/' run_both c-check c_interface_check check
input="$work/words" run_both c-encode-old c_interface_check encode models/american-english-0.1.model
input="$work/c-encode.native" run_both c-decode c_interface_check decode
run_both c-load c_interface_check load models/american-english-0.1.model

# Codes at compile time: the compile-time example, built against the
# installed Windows libraries with their CMake package, prints what the
# native build prints (its codes are the compiler's and the library's).
cmake --install build-win32 --prefix "$work/win32-prefix" > /dev/null
cmake -S examples/compile_time -B "$work/compile-time" --toolchain "$PWD/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_PREFIX_PATH="$work/win32-prefix" -DCMAKE_BUILD_TYPE=Release
cmake --build "$work/compile-time"
cp "$work/compile-time/compile_time.exe" "$work/compile-time/compile_time_example.exe"
native=build/tests windows="$work/compile-time" run_both compile-time compile_time_example jump Run run. walk
