#!/bin/sh
# Each libFuzzer target for a bounded time from its committed seeds; any
# crash or property violation fails CI. Prints executions per target.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)" --target coder_fuzz fast_coder_fuzz batch_coder_fuzz code_parser_fuzz \
    line_reader_fuzz model_file_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in coder fast_coder batch_coder code_parser line_reader model_file; do
    mkdir -p "$work/$target"
    # New inputs go to the scratch corpus; the committed seeds are only read.
    build-fuzz/bin/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/$target" "fuzz/corpus/$target" > "$work/$target.log" 2>&1 || {
        tail -n 40 "$work/$target.log"
        echo "fuzz: ${target}_fuzz found a failure"
        exit 1
    }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "fuzz: ${target}_fuzz: $runs executions in $seconds s, no finding"
done
