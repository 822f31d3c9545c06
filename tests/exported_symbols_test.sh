#!/bin/sh
# libwordcode.so exports the public API and nothing else: every function of
# the C interface, the public C++ classes and functions, and no symbol of the
# library's internals, of CLI11 or of the standard library's templates.
#   tests/exported_symbols_test.sh NM LIBRARY HEADER SONAME
set -eu
[ $# -eq 4 ] || { echo "usage: exported_symbols_test.sh NM LIBRARY HEADER SONAME" >&2; exit 2; }
nm=$1 library=$2 header=$3 soname=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$nm" -D --defined-only "$library" | awk '{ print $3 }' | c++filt | sort -u > "$work/exported"
[ -s "$work/exported" ] || { echo "no symbols exported from $library"; exit 1; }

public='^(wordcode_[a-z_]+|wordcode::(WordCoder|BatchCoder|Model|ModelFileError|Codec|LineReader)::.*|wordcode::(kContextModel|kContextModelTrainedOn)|wordcode::(modelFingerprint|fingerprintText|parseModelFile|loadModelFile|modelFileText|unconditionalProbabilities|symbolBits|checkInvariants|checkRowInvariants|checkLayout|checkTable|describe|trainModel|trainModelOnWords|spreadSteps|searchForFit|roundTrips|measureTable|kindOfLine|addWords|readWordList|uniqueNormalized|isHeldOut|trainedModel)(\[abi:cxx11\])?\(.*)$'
if grep -Ev "$public" "$work/exported" > "$work/unexpected"; then
    echo "exported but not public:"
    sed 's/^/  /' "$work/unexpected"
    failed=1
fi

# Every function the C header declares, and a function of each public C++ part.
sed -n 's/.*\(wordcode_[a-z_]*\)(.*/\1/p' "$header" | sort -u > "$work/declared"
[ "$(wc -l < "$work/declared")" -ge 10 ] || { echo "too few functions found in $header"; exit 1; }
cat >> "$work/declared" <<'NAMES'
wordcode::WordCoder::encode(char const*) const
wordcode::Model::builtIn()
wordcode::loadModelFile(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)
wordcode::kContextModel
wordcode::Codec::encode(std::basic_string_view<char, std::char_traits<char> >) const
wordcode::LineReader::next(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)
NAMES
while IFS= read -r name; do
    grep -qxF "$name" "$work/exported" || { echo "not exported: $name"; failed=1; }
done < "$work/declared"
grep -q '^wordcode::BatchCoder::encode(' "$work/exported" || { echo "not exported: BatchCoder::encode"; failed=1; }

readelf -d "$library" | grep -q "(SONAME) *Library soname: \[$soname\]" || {
    echo "SONAME is not $soname:"
    readelf -d "$library" | grep SONAME || true
    failed=1
}
[ "$failed" -eq 0 ] && echo "$(wc -l < "$work/exported") symbols exported, all public; SONAME $soname"
exit "$failed"
