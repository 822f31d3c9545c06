// How lines end, one rule for every reader of lines (wordcode's standard
// input and --from files, the trainer's word lists): only LF and CRLF end a
// line; a last line without either keeps its bytes, a CR at its end too.
#pragma once

#include <string>
#include <vector>

#include "line_reader.h"

struct LineEndingCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;  // each line's bytes, without its line ending
};

inline std::vector<LineEndingCase> lineEndingCases() {
    const std::string longest(wordcode::cli::kMaxLineBytes, 'z');
    return {
        {"a lone CR at the end", "abc\r", {"abc\r"}},
        {"CR CR LF", "abc\r\r\n", {"abc\r"}},
        {"CRLF at the end", "abc\r\n", {"abc"}},
        {"a CR in the middle", "a\rb\nc\rd\r\n", {"a\rb", "c\rd"}},
        {"empty input", "", {}},
        {"no LF after the last line", "one\ntwo", {"one", "two"}},
        {"a CR alone", "\r", {"\r"}},
        {"an LF alone", "\n", {""}},
        {"a CRLF alone", "\r\n", {""}},
        {"LF CR", "a\n\r", {"a", "\r"}},
        {"CR LF LF", "a\r\n\n", {"a", ""}},
        {"the longest line, then CRLF", longest + "\r\n", {longest}},
        {"the longest line, then a CR at the end", longest + "\r", {longest + "\r"}},
    };
}
