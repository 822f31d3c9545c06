// wordcode end to end: the real binary on a table of arguments and inputs.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "line_ending_cases.h"
#include "program_runner.h"
#include "word_coder.h"

namespace {

// One row of the table that TableOfCases runs. Rows are positional brace lists, so the order of
// these fields is fixed by them: a field put in the middle would shift the values that follow it
// in each row, while one added at the end with a default leaves the rows alone. Thanks to the last
// two defaults a row may stop at its status, and then gets a pipe for its output and its input
// text as standard input.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // Messages such as "argument 2" count the words or codes, not these entries. In {"encode",
    // "--strict", "--", "", "--", "a"} the first "--" ends the options, the empty word is argument
    // 1 and the second "--" is argument 2.
    std::string input;
    // An empty string demands that nothing is printed, which is not the same as nullptr. The
    // pointer owns nothing: rows pass literals, or c_str() of kLongestPair, which outlives the
    // table. c_str() of a string built inside cases() would dangle.
    const char* out;         // expected standard output exactly; nullptr: checked elsewhere
    // The pattern is searched for, not matched whole, so a row anchors what it wants fixed: "^$"
    // demands an empty standard error, and a pattern without a closing $ accepts lines after the
    // first, such as a usage hint. As "." does not match a newline, ".*\n" covers the rest of one
    // line and cannot swallow a second message.
    const char* errPattern;  // a regular expression that standard error matches
    // The rows expect 0 for success, 1 when the answer is no (a word does not fit, lines collide,
    // --strict refuses a word) and 2 for bad input, wrong usage or a failed read or write. Where
    // both 1 and 2 apply, 2 wins: a word refused by --strict together with a line holding a NUL
    // gives 2.
    int status;
    OutputTarget output = OutputTarget::Pipe;
    // A directory such as "/" makes standard input something that opens but cannot be read, which
    // no input text could bring about.
    std::string inputPath = "";  // standard input from this path instead of input
};

// Over the 4096 bytes allowed, and used both as a line and as an argument. As a line it stands
// between "a" and "s", so the row also shows that the rest of a refused line is dropped and that
// coding goes on with the line after it.
const std::string kLongLine(5000, 'x');

// The longest lines wordcode takes (4096 bytes), alike but for their last byte.
const std::string kLongestLine = std::string(4095, 'x') + "a";
// Differs from kLongestLine in byte 4096 alone, so a comparison that stopped one byte early would
// take the two for one line. One byte more is too much: the row that appends "b" to kLongestLine
// makes 4097 bytes and expects that line to be skipped.
const std::string kLongestOther = std::string(4095, 'x') + "b";
// What collisions prints of them: their code is spent long before their ends.
const std::string kLongestPair = [] {
    // The lambda reads the two strings above, so they must stay defined before it: within one
    // source file such constants are initialized in the order of their definitions, and a later
    // one would still be empty here. The buffer has room for the eight digits and the closing NUL.
    char code[16];
    std::snprintf(code, sizeof code, "%08X", wordcode::WordCoder().encode(kLongestLine.c_str()));
    // The brackets matter: they make the right side a std::string first. Without them the sum
    // would begin by adding a char array to a literal, which does not compile.
    return code + ("\t" + kLongestLine + "\t" + kLongestOther + "\n");
}();

// The list at this path has to hold the same lines, in the same order, as the text that
// StatsJsonOnAKnownList feeds through standard input, since that test wants one identical object
// from both.
const std::string kStatsList = STATS_WORDS_PATH;

// Inputs holding a NUL are built with an explicit length, because the plain constructor stops at
// the first NUL: "a\nb\0c\ns\n" would shrink from 8 bytes to the 3 of "a\nb". A literal is split
// after a hexadecimal escape when the next character is itself a hexadecimal digit, as in "\xBF"
// followed by "a", or the escape would take that character in. Count the bytes again when such a
// row changes.
std::vector<Case> cases() {
    return {
        {"encode arguments",
         {"encode", "a", "A", "", "s"},
         "",
         "297CC832\n297CC832\n00000000\n00040000\n",
         "^$",
         0},
        {"encode words beginning with a dash",
         {"encode", "a", "--", "-x", "--"},
         "",
         "297CC832\n0003AF9F\n00000000\n",
         "^$",
         0},
        {"encode standard input, CRLF and an empty line",
         {"encode"},
         "a\r\ns\n\nA\n",
         "297CC832\n00040000\n00000000\n297CC832\n",
         "^$",
         0},
        {"encode a last line without its newline",
         {"encode"},
         "s\na",
         "00040000\n297CC832\n",
         "^$",
         0},
        {"encode skips a line holding a NUL",
         {"encode"},
         std::string("a\nb\0c\ns\n", 8),
         "297CC832\n00040000\n",
         "^wordcode: standard input:2: holds a NUL byte; skipped\n$",
         2},
        {"encode skips an over-long line",
         {"encode"},
         "a\n" + kLongLine + "\r\ns\n",
         "297CC832\n00040000\n",
         "^wordcode: standard input:2: longer than 4096 bytes; skipped\n$",
         2},
        {"encode rejects an over-long argument",
         {"encode", "a", kLongLine},
         "",
         "297CC832\n",
         "^wordcode: argument 2: longer than 4096 bytes; skipped\n$",
         2},
        {"decode every code form",
         {"decode", "297CC832", "0x00040000", "0X40000", "40000", "297cc832"},
         "",
         "a\ns\ns\ns\na\n",
         "^$",
         0},
        {"decode keeps padding when asked",
         {"decode", "--keep-padding", "297CC832", "0"},
         "",
         "a   \n   \n",
         "^$",
         0},
        {"decode rejects bad codes by argument",
         {"decode", "zz", "40000", "123456789", "0x", "", " 1"},
         "",
         "s\n",
         "^wordcode: argument 1: \"zz\" is not a code: expected 1 to 8 hexadecimal digits, with or "
         "without 0x\n"
         "wordcode: argument 3: \"123456789\" is not a code.*\n"
         "wordcode: argument 4: \"0x\" is not a code.*\n"
         "wordcode: argument 5: \"\" is not a code.*\n"
         "wordcode: argument 6: \" 1\" is not a code.*\n$",
         2},
        {"decode standard input names bad lines",
         {"decode"},
         "297CC832\r\nq\x01\n40000\n",
         "a\ns\n",
         "^wordcode: standard input:2: \"q\\\\x01\" is not a code.*\n$",
         2},
        {"check a word that fits", {"check", "a"}, "", nullptr, "^$", 0},
        {"check a word that does not fit", {"check", "a", "communication"}, "", nullptr, "^$", 1},
        {"check with a bad line",
         {"check"},
         std::string("a\n\0\n", 4),
         nullptr,
         "^wordcode: standard input:2: holds a NUL byte; skipped\n$",
         2},
        {"stats of a missing file",
         {"stats", "/nonexistent/words"},
         "",
         "",
         "^wordcode: /nonexistent/words: No such file or directory\n$",
         2},
        {"a byte-order mark starts standard input, not its first word",
         {"encode"},
         "\xEF\xBB\xBF"
         "a\n\xEF\xBB\xBF"
         "a\n",
         "297CC832\n00000000\n",
         "^$",
         0},
        {"stats names a file by its place, quoting a name that is not plain",
         {"stats", "", STATS_WORDS_PATH},
         "",
         nullptr,
         "^wordcode: \"\": No such file or directory\n$",
         2},
        {"a directory as a list is a read error named by the file",
         {"stats", "/"},
         "",
         "",
         "^wordcode: /: read error: Is a directory\n$",
         2},
        {"a directory as standard input is a read error of standard input",
         {"encode"},
         "",
         "",
         "^wordcode: standard input: read error: Is a directory\n$",
         2,
         OutputTarget::Pipe,
         "/"},
        {"encode stops at a failed write",
         {"encode", "a", "s"},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"decode to a closed output",
         {"decode"},
         "297CC832\n",
         nullptr,
         "^wordcode: standard output: write error: Bad file descriptor\n$",
         2,
         OutputTarget::Closed},
        {"check to a full device",
         {"check", "a"},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"stats to a full device",
         {"stats", STATS_WORDS_PATH},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"sweep to a full device",
         {"sweep", "--first", "0", "--last", "F"},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"version to a full device",
         {"--version"},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"help to a full device",
         {"--help"},
         "",
         nullptr,
         "^wordcode: standard output: write error: No space left on device\n$",
         2,
         OutputTarget::Full},
        {"a command's help to a closed output",
         {"check", "--help"},
         "",
         nullptr,
         "^wordcode: standard output: write error: Bad file descriptor\n$",
         2,
         OutputTarget::Closed},
        {"encode --strict refuses a word that is not exact, and encodes the rest",
         {"encode", "--strict", "a", "A.", "s"},
         "",
         "297CC832\n00040000\n",
         "^wordcode: argument 2: \"A\\.\" is not exact: it comes back as \"a\"\n$",
         1},
        {"bad input outranks --strict",
         {"encode", "--strict"},
         std::string("A.\n\0\na\n", 7),
         "297CC832\n",
         "^wordcode: standard input:1: \"A\\.\" is not exact.*\n"
         "wordcode: standard input:2: holds a NUL byte; skipped\n$",
         2},
        {"check passes a word that fits after folding", {"check", "a", "A."}, "", nullptr, "^$", 0},
        {"check --strict wants every word exact",
         {"check", "--strict", "a", "A."},
         "",
         nullptr,
         "^$",
         1},
        {"check --strict with exact words", {"check", "--strict", "a", "s"}, "", nullptr, "^$", 0},
        {"check --json, one object a word",
         {"check", "--json", "a", "A."},
         "",
         "{\"word\": \"a\", \"code\": \"297CC832\", \"fits\": true, \"exact\": true, "
         "\"empty\": false, \"decoded\": \"a\", \"bits\": 4.2}\n"
         "{\"word\": \"A.\", \"code\": \"297CC832\", \"fits\": true, \"exact\": false, "
         "\"empty\": false, \"decoded\": \"a\", \"bits\": 4.2}\n",
         "^$",
         0},
        // A word with no symbol but the space in it gets the empty word's
        // code: nothing of it is coded. The empty word itself is a word.
        {"check says a word with an empty key has nothing to code",
         {"check", "a", "\xE6\x97\xA5\xE6\x9C\xAC", "--", "."},
         "",
         "a                    297CC832  exact              <a   >                  4.2 bits\n"
         "\xE6\x97\xA5\xE6\x9C\xAC                 00000000  nothing to code    <   >      "
         "             0.0 bits\n"
         ".                    00000000  nothing to code    <   >                   0.0 bits\n",
         "^$",
         1},
        // The code column starts where the terminal shows it for every word:
        // a wide character takes two columns, a combining mark none, a byte
        // that is not text one (as "?"). A word as wide as its column or
        // wider is followed by one space.
        {"check pads each word by the columns it takes on a terminal",
         {"check", "apple", "\xE6\x97\xA5\xE6\x9C\xAC", "e\xCC\x81te", "ab\xFF",
          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5",
          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC"},
         "",
         "apple                305C7C6B  exact              <apple  >              19.3 bits\n"
         "\xE6\x97\xA5\xE6\x9C\xAC                 00000000  nothing to code    <   >      "
         "             0.0 bits\n"
         "e\xCC\x81te                  68576FBF  fits after folding <e  te>                32.0 "
         "bits\n"
         "ab?                  36915204  fits after folding <ab  >                 10.5 bits\n"
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5 00000000  nothing to code    <   >"
         "                   0.0 bits\n"
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC 00000000  nothing to "
         "code    <   >                   0.0 bits\n",
         "^$",
         1},
        {"check --json marks a word with nothing to code",
         {"check", "--json", "--", "--"},
         "",
         "{\"word\": \"--\", \"code\": \"00000000\", \"fits\": true, \"exact\": false, "
         "\"empty\": true, \"decoded\": \"\", \"bits\": 0.0}\n",
         "^$",
         1},
        {"check of the empty word stays exact", {"check", ""}, "", nullptr, "^$", 0},
        {"encode --strict refuses a word with nothing to code, not the empty word",
         {"encode", "--strict", "--", "", "--", "a"},
         "",
         "00000000\n297CC832\n",
         "^wordcode: argument 2: \"--\" has nothing to code: no symbol of the alphabet but the "
         "space\n$",
         1},
        {"collisions finds distinct lines with one key",
         {"collisions"},
         "john_doe\njohn.doe\nJohn-Doe\njohn_doe\n",
         "B9FCEE3F\tjohn_doe\tjohn.doe\tJohn-Doe\n",
         "^$",
         1},
        {"collisions --json counts the keys of a group",
         {"collisions", "--json"},
         "\xEF\xBB\xBFjohn_doe\r\njohn.doe\n\n.\n--\n",
         "{\"code\": \"00000000\", \"lines\": [\".\", \"--\"], \"keys\": 1}\n"
         "{\"code\": \"B9FCEE3F\", \"lines\": [\"john_doe\", \"john.doe\"], \"keys\": 1}\n",
         "^$",
         1},
        {"collisions --ignore-case shows the first spelling",
         {"collisions", "--ignore-case"},
         "John_Doe\njohn_doe\nJOHN_DOE\n",
         "",
         "^$",
         0},
        {"collisions --by-key takes one key for one item",
         {"collisions", "--by-key", "--json"},
         "john_doe\njohn.doe\nJohn-Doe\n",
         "",
         "^$",
         0},
        {"collisions takes --ignore-case or --by-key, not both",
         {"collisions", "--ignore-case", "--by-key"},
         "",
         "",
         "^wordcode: --ignore-case excludes --by-key\n",
         2},
        {"stats takes --ignore-case or --by-key, not both",
         {"stats", "--by-key", "--ignore-case"},
         "",
         "",
         "^wordcode: --ignore-case excludes --by-key\n",
         2},
        {"check --json and --explain do not mix",
         {"check", "--json", "--explain", "a"},
         "",
         "",
         "^wordcode: ",
         2},
        {"collisions takes the longest line given twice as one line",
         {"collisions"},
         kLongestLine + "\n" + kLongestLine + "\n",
         "",
         "^$",
         0},
        {"collisions tells the longest lines apart by their last byte",
         {"collisions"},
         kLongestLine + "\n" + kLongestOther + "\n" + kLongestLine + "\n",
         kLongestPair.c_str(),
         "^$",
         1},
        {"collisions counts no line longer than 4096 bytes",
         {"collisions"},
         kLongestLine + "\n" + kLongestLine + "b\n",
         "",
         "^wordcode: standard input:2: longer than 4096 bytes; skipped\n$",
         2},
        {"collisions of a list without any", {"collisions", FRUIT_WORDS_PATH}, "", "", "^$", 0},
        {"collisions of a missing list",
         {"collisions", "/nonexistent/words"},
         "",
         "",
         "^wordcode: /nonexistent/words: No such file or directory\n$",
         2},
        {"unknown command",
         {"frobnicate"},
         "",
         "",
         "^wordcode: unknown command \"frobnicate\"\n",
         2},
        {"unknown option", {"encode", "--fast"}, "", "", "^wordcode: .*--fast", 2},
        {"no command", {}, "", "", "^wordcode: ", 2},
        {"unknown option before the command",
         {"-V"},
         "",
         "",
         "^wordcode: unknown option \"-V\"\n",
         2},
        {"a flag takes no value",
         {"--version=3"},
         "",
         "",
         "^wordcode: \"--version=3\": a flag takes no value\n",
         2},
        {"a command's flag takes no value, not even true",
         {"check", "--explain=true", "zeus"},
         "",
         "",
         "^wordcode: \"--explain=true\": a flag takes no value\nRun 'wordcode check --help'",
         2},
        {"a command's help takes no value", {"encode", "-h=1"}, "", "", "^wordcode: \"-h=1\"", 2},
        {"nothing after --version", {"--version", "--bogus"}, "", "", "^wordcode: --version", 2},
        {"a parser's message shows bytes that are not text as escapes",
         {"encode", "--x\xff\x1b[31m"},
         "",
         "",
         "^wordcode: .*: --x\\\\xFF\\\\x1B\\[31m\n",
         2},
        {"version", {"--version"}, "", nullptr, "^$", 0},
        {"sweep with first after last",
         {"sweep", "--first", "10", "--last", "F"},
         "",
         "",
         "^wordcode: --first 00000010 lies after --last 0000000F\n$",
         2},
        {"sweep with a code out of range",
         {"sweep", "--last", "100000000"},
         "",
         "",
         "^wordcode: --last: \"100000000\" is not a code",
         2},
        {"sweep with zero threads",
         {"sweep", "--threads", "0"},
         "",
         "",
         "^wordcode: --threads: \"0\" is not a number from 1 to 1024\n$",
         2},
        {"sweep with too many threads",
         {"sweep", "--first", "0", "--last", "0", "--threads", "1025"},
         "",
         "",
         "^wordcode: --threads: \"1025\" is not a number from 1 to 1024\n$",
         2},
        {"sweep with an empty thread count",
         {"sweep", "--first", "0", "--last", "0", "--threads", ""},
         "",
         "",
         "^wordcode: --threads: \"\" is not a number from 1 to 1024\n$",
         2},
        {"sweep quotes a bad code",
         {"sweep", "--first", "\x1b"},
         "",
         "",
         "^wordcode: --first: \"\\\\x1B\" is not a code: expected 1 to 8 hexadecimal digits, "
         "with or without 0x\n$",
         2},
        {"sweep takes no items, after -- neither",
         {"sweep", "--first", "0", "--last", "0", "--", "garbage"},
         "",
         "",
         "^wordcode: sweep takes no words or codes: \"garbage\"\n",
         2},
        {"encode --decimal and --signed: the 32 bits as an unsigned or a signed number",
         {"encode", "--decimal", "a", "zeus", ""},
         "",
         "696043570\n3920150988\n0\n",
         "^$",
         0},
        {"encode --signed: a code from 80000000 on is negative",
         {"encode", "--signed", "a", "zeus", ""},
         "",
         "696043570\n-374816308\n0\n",
         "^$",
         0},
        {"decode --signed at both ends of the range, and -0",
         {"decode", "--signed", "--", "-2147483648", "2147483647", "-0", "696043570"},
         "",
         "tarscosp\ntarscosd\n\na\n",
         "^$",
         0},
        {"decode --decimal refuses what is not a plain number in range, and decodes the rest",
         {"decode", "--decimal", "4294967296", "-1", "+1", " 1", "0x1", "1a", "", "4294967295",
          "0000000000696043570"},
         "",
         "!@@@@\na\n",
         "^wordcode: argument 1: \"4294967296\" is not a code: expected a decimal number from 0 to "
         "4294967295\n"
         "wordcode: argument 2: \"-1\" is not a code.*\n"
         "wordcode: argument 3: \"\\+1\" is not a code.*\n"
         "wordcode: argument 4: \" 1\" is not a code.*\n"
         "wordcode: argument 5: \"0x1\" is not a code.*\n"
         "wordcode: argument 6: \"1a\" is not a code.*\n"
         "wordcode: argument 7: \"\" is not a code.*\n$",
         2},
        {"decode --signed refuses numbers out of its range",
         {"decode", "--signed", "--", "2147483648", "-2147483649", "--1", "-"},
         "",
         "",
         "^wordcode: argument 1: \"2147483648\" is not a code: expected a decimal number from "
         "-2147483648 to 2147483647\n"
         "wordcode: argument 2: \"-2147483649\" is not a code.*\n"
         "wordcode: argument 3: \"--1\" is not a code.*\n"
         "wordcode: argument 4: \"-\" is not a code.*\n$",
         2},
        {"--decimal and --signed do not mix",
         {"decode", "--decimal", "--signed", "1"},
         "",
         "",
         "^wordcode: --decimal excludes --signed\n",
         2},
        {"encode --pairs escapes a tab, a backslash and bytes that are not text",
         {"encode", "--pairs"},
         "a\tb\n\\x\nx\x01\xff\nFaberg\xc3\xa9\n\n",
         "a\\tb\t29876594\n\\\\x\t0003AF9F\nx\\x01\\xFF\tEBE88EA2\nFaberg\xc3\xa9\tC4C3E725\n"
         "\t00000000\n",
         "^$",
         0},
        {"encode --pairs --signed, and --strict writes nothing for a refused word",
         {"encode", "--pairs", "--signed", "--strict", "zeus", "C++", "a"},
         "",
         "zeus\t-374816308\na\t696043570\n",
         "^wordcode: argument 2: \"C\\+\\+\" is not exact",
         1},
        {"--from: the arguments first, then each file in order; a missing one is named",
         {"encode", "--from", "/nonexistent/words", "--from", "-", "a"},
         std::string("zeus\n\0\n", 7),
         "297CC832\nE9A8C1CC\n",
         "^wordcode: /nonexistent/words: No such file or directory\n"
         "wordcode: standard input:2: holds a NUL byte; skipped\n$",
         2},
        {"decode --from standard input with its line numbers",
         {"decode", "--decimal", "--from", "-"},
         "696043570\nE9A8C1CC\n",
         "a\n",
         "^wordcode: standard input:2: \"E9A8C1CC\" is not a code: expected a decimal number",
         2},
        {"check --from takes one file each time: the next word is an item",
         {"check", "--json", "--from", "-", "zeus"},
         "a\n",
         "{\"word\": \"zeus\", \"code\": \"E9A8C1CC\", \"fits\": true, \"exact\": true, "
         "\"empty\": false, \"decoded\": \"zeus\", \"bits\": 20.3}\n"
         "{\"word\": \"a\", \"code\": \"297CC832\", \"fits\": true, \"exact\": true, "
         "\"empty\": false, \"decoded\": \"a\", \"bits\": 4.2}\n",
         "^$",
         0},
        {"help of an unknown command",
         {"help", "frobnicate"},
         "",
         "",
         "^wordcode: help: unknown "
         "command \"frobnicate\"\n",
         2},
        {"help of one command at most",
         {"help", "encode", "decode"},
         "",
         "",
         "^wordcode: help ",
         2},
        {"sweep with a negative thread count",
         {"sweep", "--threads", "-2"},
         "",
         "",
         "^wordcode: ",
         2},
        {"model reads a file after --, even one that begins with a dash",
         {"model", "--", "-no-such.model"},
         "",
         "",
         "^wordcode: -no-such\\.model: No such file or directory\n$",
         2},
        {"model takes one file, after -- too",
         {"model", "a.model", "--", "b.model"},
         "",
         "",
         "^wordcode: model takes one model file at most\n",
         2},
        {"model takes one file after --",
         {"model", "--", "a.model", "b.model"},
         "",
         "",
         "^wordcode: model takes one model file at most\n",
         2},
    };
}

// Starts the program once for each row, so no row depends on what another left behind. The checks
// are EXPECTs, so a wrong row is reported and the rows after it still run.
TEST(Cli, TableOfCases) {
    for (const Case& c : cases()) {
        // Puts the row's name into each failure message; without it a failed check would give this
        // loop's line but not say which row it was.
        SCOPED_TRACE(c.name);
        const ProgramRun run =
            runProgram(WORDCODE_PATH, c.arguments, c.input, {}, c.output, c.inputPath);
        EXPECT_EQ(run.status, c.status);
        // Rows leave the output out where it cannot be fixed, as with a closed or full output, or
        // where another test examines it more closely, as CheckLines does for check.
        if (c.out != nullptr) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.errPattern))) << run.err;
    }
}

// Checks the layout of the check table by its widths. The code starts after 21 columns in each
// line: "a" with 19 spaces and one more, "Communication" (13) with 7 and one more, "Fabergé" (7
// columns in 8 bytes) with 13 and one more. The verdict takes 19 columns, as in "does not fit"
// plus 7 spaces, and the decoded text 22, as in "<communic>" plus 12.
TEST(Cli, CheckLines) {
    const ProgramRun run =
        runProgram(WORDCODE_PATH, {"check", "a", "Communication", "s", "A.", "Faberg\xC3\xA9"});
    // One word that does not fit, "Communication", is enough for status 1, although the other four
    // fit.
    EXPECT_EQ(run.status, 1);
    // The three verdicts: exact, fits only after folding, does not fit; the
    // columns line up whatever the word's bytes.
    const std::regex lines(
        "a {19} 297CC832  exact {14}<a   > {16}  4\\.2 bits\n"
        "Communication {7} [0-9A-F]{8}  does not fit {7}<communic> {12}[ 0-9]{3}\\.[0-9] bits\n"
        "s {19} 00040000  exact {14}<s   > {16}[ 0-9]{3}\\.[0-9] bits\n"
        "A\\. {18} 297CC832  fits after folding <a   > {16}  4\\.2 bits\n"
        // Two bytes in one column; "." for each, as regex bytes above 127 are not portable.
        "Faberg.. {13} [0-9A-F]{8}  fits after folding <faberg ?> +[ 0-9]{3}\\.[0-9] bits\n");
    // regex_match has to consume the whole output, so a missing, extra or reordered line fails
    // here; regex_search would let extra lines pass.
    EXPECT_TRUE(std::regex_match(run.out, lines)) << run.out;
}

// --version names the version and the table the codes are made with.
TEST(Cli, VersionNamesTheModel) {
    // The expected fingerprint is computed here from the table linked into the test, not written
    // down. A binary built with another table fails, while a change of the table that reaches both
    // needs no new number in this test.
    char fingerprint[16];
    std::snprintf(fingerprint, sizeof fingerprint, "%08X",
                  wordcode::modelFingerprint(wordcode::kContextModel));
    const ProgramRun run = runProgram(WORDCODE_PATH, {"--version"});
    // The whole output is compared, so the version line must be the only one.
    EXPECT_EQ(run.out,
              std::string("wordcode " WORDCODE_VERSION " (built-in model ") + fingerprint + ")\n");
    // With no file named, model describes the built-in table, hence "builtin" true and "file"
    // null. Unlike the fingerprint, the list under "trained_on" is written out and has to be kept
    // in step with the model by hand.
    const ProgramRun model = runProgram(WORDCODE_PATH, {"model", "--json"});
    EXPECT_EQ(model.status, 0);
    EXPECT_EQ(model.out,
              std::string("{\"fingerprint\": \"") + fingerprint +
                  "\", \"builtin\": true, \"file\": null, \"trained_on\": "
                  "[\"/usr/share/dict/american-english\"], \"invariants_hold\": true}\n");
}

// Gives check --explain one word that runs out of bits and one that does not, and looks for the
// marker with the first and not with the second. The second word also supplies "\na ", which shows
// where the first word's rows end.
TEST(Cli, ExplainShowsWhereTheBitsRanOut) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"check", "--explain", "communication", "a"});
    EXPECT_EQ(run.status, 1);
    // Eight symbols are coded, then the marker, then the five that were not.
    const auto marker = run.out.find("the 32 bits ran out here");
    // Has to be an ASSERT: with the marker missing, substr(marker) below would throw
    // std::out_of_range instead of giving a readable failure.
    ASSERT_NE(marker, std::string::npos) << run.out;
    // Cutting the output at the marker ties each row to its side. "communication" has three rows
    // for "i" and two for "c", so a search through the whole output could not tell a coded letter
    // from one that came too late.
    const std::string before = run.out.substr(0, marker);
    const std::string after = run.out.substr(marker);
    // The opening row of the word, for its first "c".
    EXPECT_TRUE(std::regex_search(before, std::regex("\n    c +18 +[0-9.]+ +[0-9.]+  #+\n")));
    // The other "c", the eighth letter of "communic": the running total in the last figure column
    // reaches 32.0 here, just before the marker.
    EXPECT_TRUE(std::regex_search(before, std::regex("\n    c +[0-9]+ +[0-9.]+ +32\\.0  #+\n")))
        << before;
    // The last "n" of the word. The "\na " after it proves that no row of this word follows and
    // that the next word begins at once.
    EXPECT_TRUE(std::regex_search(after, std::regex("\n    n +[0-9]+ +[0-9.]+ +[0-9.]+  #+\na ")));
    // "a" fits: its rows are the symbol, the space that ends it and two more padding spaces.
    const std::string forA = run.out.substr(run.out.find("\na ") + 1);
    // The running total starts at the 4.2 bits of "a" and has to end at 32.0 after three padding
    // spaces. The $ at the end demands that nothing comes after the last of them.
    EXPECT_TRUE(
        std::regex_search(forA, std::regex("    a +3 +4\\.2 +4\\.2  ####\n"
                                           "    space +0 +[0-9.]+ +[0-9.]+  #+  \\(padding\\)\n"
                                           "    space +0 +[0-9.]+ +[0-9.]+  #+  \\(padding\\)\n"
                                           "    space +0 +[0-9.]+ +32\\.0  #+  \\(padding\\)\n$")))
        << forA;
    // This also guards the cut above: had "\na " not been found, npos + 1 would be 0, forA would
    // be the whole output, and the first word's marker in it would fail this check.
    EXPECT_EQ(forA.find("ran out"), std::string::npos);
}

// The percentages are of words, not of lines: the list has ten lines, one of them empty, so 6 of 9
// gives 66.67.
TEST(Cli, StatsJsonOnAKnownList) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", "--json", kStatsList});
    EXPECT_EQ(run.status, 0) << run.err;
    // Six short words fit and are at most five letters; three of 20 or
    // more letters fit neither way; the empty line is not a word.
    for (const char* part :
         {"\"words\": 9,", "\"fit\": 6,", "\"fit_percent\": 66.67,", "\"radix_fit\": 6,",
          "\"radix_fit_percent\": 66.67,", "\"longest_fit\": \"apple\",", "\"empty_lines\": 1,"}) {
        // Each part is looked for on its own, so members may be added to the object or change
        // places without breaking the test. The comma within each part closes the number, so that
        // 6 cannot pass for the start of 66.
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
    // The values depend on the model, so only their form is fixed: two decimals for the mean and
    // one for the median.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"mean_bits\": [0-9]+\\.[0-9]{2},")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"median_bits\": [0-9]+\\.[0-9],")));
    // The same list from standard input gives the same object.
    const ProgramRun piped = runProgram(WORDCODE_PATH, {"stats", "--json"},
                                        "a\r\nthe\ncat\r\ndog\n\nit\napple\nInternationalization\n"
                                        "counterrevolutionaries\r\nelectroencephalograph\n");
    EXPECT_EQ(piped.out, run.out);
}

// The text report has to show the counts that StatsJsonOnAKnownList expects of the same list.
// Spacing is part of each string, so the column in which the values start is checked too.
TEST(Cli, StatsTextReport) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", kStatsList});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part : {"words:          9\n", "fit:            6 (66.67 %)\n",
                             "exact:          6 (66.67 %)\n", "radix packing:  6 (66.67 %)",
                             "longest fit:    apple\n", "empty lines:    1", "bits per word:\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
}

// Looks for properties of the help instead of comparing its full text, so the wording may change
// freely as long as the usage line and the exit statuses stay.
TEST(Cli, HelpForTheProgramAndEveryCommand) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"encode", "--help"},
                                               {"decode", "--help"},
                                               {"check", "--help"},
                                               {"stats", "--help"},
                                               {"sweep", "--help"}}) {
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: wordcode"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("TEXT"), std::string::npos) << run.out;
        // A single argument means the program's own help, which is not asked to list exit
        // statuses.
        if (arguments.size() > 1) {
            EXPECT_NE(run.out.find("\nExit status: "), std::string::npos) << run.out;
            // The comparison works both ways: the help of sweep must not mention standard input,
            // as sweep takes no items, and the help of the other commands listed must mention it.
            EXPECT_EQ(run.out.find("standard input") == std::string::npos, arguments[0] == "sweep")
                << run.out;
        }
    }
}

// "wordcode help" and "wordcode help COMMAND" are the same as --help.
TEST(Cli, HelpCommandPrintsTheSameHelp) {
    // The empty string stands for no command, which compares plain "help" with plain "--help".
    for (const char* command :
         {"", "encode", "decode", "check", "collisions", "stats", "model", "train", "sweep"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> viaHelp = {"help"};
        std::vector<std::string> viaOption = {"--help"};
        // The command goes after "help" but before "--help": "stats" gives {"help", "stats"} and
        // {"stats", "--help"}. An empty argument is not passed, since it would not be the same as
        // none.
        if (*command != '\0') {
            viaHelp.emplace_back(command);
            viaOption.insert(viaOption.begin(), command);
        }
        const ProgramRun help = runProgram(WORDCODE_PATH, viaHelp);
        const ProgramRun option = runProgram(WORDCODE_PATH, viaOption);
        EXPECT_EQ(help.status, 0);
        // Keeps the comparison below from passing on two outputs that are equal because both are
        // empty or both hold the same error text.
        EXPECT_NE(help.out.find("Usage: wordcode"), std::string::npos);
        EXPECT_EQ(help.out, option.out);
    }
}

// Over many codes, the decimal forms are the code's 32 bits as an unsigned
// and as a signed number, and decode reads each form back to the same text.
TEST(Cli, CodeFormsAreTheSameBits) {
    // A fixed seed with std::mt19937, whose sequence the C++ standard defines, gives the same
    // codes on each run and platform, so a failure can be repeated.
    std::mt19937 random(11);
    std::string hexCodes;
    std::string decimals;
    std::string signedCodes;
    // The ends of both ranges and the two codes on either side of the sign change; 2000 random
    // ones join them.
    std::vector<std::uint32_t> codes = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int i = 0; i < 2000; ++i) {
        codes.push_back(static_cast<std::uint32_t>(random()));
    }
    for (const std::uint32_t code : codes) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X\n", static_cast<unsigned>(code));
        hexCodes += hex;
        decimals += std::to_string(code) + "\n";
        // The signed value is worked out in 64 bits, by subtraction and not by a cast: 0x80000000
        // is 2147483648 - 4294967296 = -2147483648, and 0xFFFFFFFF is -1. The second half of the
        // test gets its values by a cast, so the two halves do not share one way of converting.
        const long long asSigned = code < 0x80000000U ? static_cast<long long>(code)
                                                      : static_cast<long long>(code) - (1LL << 32);
        signedCodes += std::to_string(asSigned) + "\n";
    }
    // Padding is kept because decode otherwise drops the spaces at the end, and two different
    // codes whose texts differ only there would look alike.
    const ProgramRun texts = runProgram(WORDCODE_PATH, {"decode", "--keep-padding"}, hexCodes);
    ASSERT_EQ(texts.status, 0);
    // The hexadecimal run is the reference; the decimal and signed runs must give the same texts
    // line for line.
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"decode", "--keep-padding", "--decimal"}, decimals).out,
              texts.out);
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"decode", "--keep-padding", "--signed"}, signedCodes).out,
              texts.out);
    // encode writes the same forms: its codes of the texts, converted here.
    const ProgramRun hex = runProgram(WORDCODE_PATH, {"encode"}, texts.out);
    std::string expectedDecimals;
    std::string expectedSigned;
    std::istringstream in(hex.out);
    for (std::string line; std::getline(in, line);) {
        // std::stoul returns at least 32 bits, so all eight digits fit. The codes are read back
        // from encode's output because a text cut off by the 32 bits need not encode to the code
        // it came from.
        const auto code = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
        expectedDecimals += std::to_string(code) + "\n";
        // The cast keeps the 32 bits and reads the top one as the sign: E9A8C1CC is 3920150988
        // unsigned and -374816308 signed.
        expectedSigned += std::to_string(static_cast<std::int32_t>(code)) + "\n";
    }
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"encode", "--decimal"}, texts.out).out, expectedDecimals);
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"encode", "--signed"}, texts.out).out, expectedSigned);
}

// Holds only for words whose bits fit. Even then case is lost, which is why "Zeus" goes in and
// "zeus" is expected. Words added to the list must fit, and must come back as their lower-case
// form.
TEST(Cli, DecodeIsTheInverseOfEncodeForWordsThatFit) {
    std::string words;
    for (const char* word : {"apple", "cat", "Zeus", "brief", "the", "a", "x9", "q"}) {
        words += word;
        words += '\n';
    }
    const ProgramRun encoded = runProgram(WORDCODE_PATH, {"encode"}, words);
    // The output of encode goes into decode unchanged, so this also shows that the codes as
    // printed, one to a line, are a form that decode reads.
    const ProgramRun decoded = runProgram(WORDCODE_PATH, {"decode"}, encoded.out);
    EXPECT_EQ(decoded.out, "apple\ncat\nzeus\nbrief\nthe\na\nx9\nq\n");
}

// The first results come out while the input is still open: the command
// streams, and writes in blocks once it has a block to write.
TEST(Cli, StreamsResultsBeforeTheInputEnds) {
    // Nothing reads the program's output before finishProgram, and the input stays open until
    // then, so whatever poll sees was written without waiting for the end of the input.
    StartedProgram program = startProgram(WORDCODE_PATH, {"encode"});
    // 16,384 words make 147,456 bytes of codes, more than one output block.
    std::string input;
    for (int i = 0; i < 16384; ++i) {
        input += "a\n";
    }
    // One write of 16384 * 2 = 32,768 bytes. Keep it modest: a much larger one could wait for the
    // program to read on while the program waits for someone to take its output.
    ASSERT_EQ(write(program.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    pollfd ready = {program.output, POLLIN, 0};
    // Waits up to ten seconds; 0 would mean that the time ran out. poll also returns 1 when the
    // other end has closed, so an early exit gets past this line and is caught by the status and
    // size below.
    EXPECT_EQ(poll(&ready, 1, 10000), 1) << "no output while the input was open";
    const ProgramRun run = finishProgram(program);
    EXPECT_EQ(run.status, 0);
    // Eight digits and a newline for each word: no code was lost between the first block and the
    // end.
    EXPECT_EQ(run.out.size(), 16384U * 9);
}

// The sweep of the slice that the fast-path tests also cover: no failure,
// and the counts by length that the straightforward decoder gives.
TEST(Cli, SweepOfASliceAgreesWithTheDefinition) {
    // The slice has 0x29AFFFFF - 0x29700000 + 1 = 0x400000 = 4,194,304 codes, the number expected
    // under "codes". The two bounds are spelled differently on purpose, one plain and one with 0x
    // and small letters.
    const ProgramRun run = runProgram(WORDCODE_PATH, {"sweep", "--first", "29700000", "--last",
                                                      "0x29afffff", "--threads", "2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    wordcode::WordCoder coder;
    coder.init();
    std::map<unsigned, unsigned long long> expected;
    unsigned longest = 0;
    unsigned long long overBuffer = 0;
    // The counter is wider than a code, so the loop would still end if the slice were moved up to
    // FFFFFFFF, where a 32-bit counter would wrap to 0 and go on.
    for (std::uint64_t code = 0x29700000; code <= 0x29AFFFFF; ++code) {
        char text[8];
        // The text is thrown away; what counts is walk.symbols, which must be the full number of
        // symbols even when they do not fit the eight bytes.
        const auto walk = coder.decodeWalk(static_cast<std::uint32_t>(code), text, sizeof text,
                                           wordcode::kContextModel);
        ++expected[walk.symbols];
        longest = std::max(longest, walk.symbols);
        // Codes with 20 symbols or more are counted. The 19 has to stay equal to the limit behind
        // the program's own "over_buffer".
        overBuffer += walk.symbols > 19 ? 1 : 0;
    }
    std::ostringstream byLength;
    // std::map goes through the lengths in ascending order, and the program must list them the
    // same way, as the result is looked for as one string.
    for (const auto& [length, count] : expected) {
        byLength << (length == expected.begin()->first ? "" : ", ") << '"' << length
                 << "\": " << count;
    }
    std::ostringstream longestPart;
    // The comma belongs to the string: without it an expected 1 would also be found in 12. The
    // next part ends with one for the same reason.
    longestPart << "\"max_length\": " << longest << ",";
    std::ostringstream overPart;
    overPart << "\"over_buffer\": " << overBuffer << ",";
    for (const std::string& part :
         {std::string("\"codes\": 4194304,"), std::string("\"failures\": 0,"), longestPart.str(),
          overPart.str(), std::string("\"interrupted\": false,"),
          "\"by_length\": {" + byLength.str() + "}", std::string("\"first_failures\": []")}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
}

// Ctrl-C stops a sweep cleanly: partial counts, and the status of SIGINT.
TEST(Cli, InterruptedSweepPrintsPartialCounts) {
    // Without --first and --last the sweep covers all 2^32 codes, so that it is still at work when
    // the signal comes. A single thread makes this more certain still.
    StartedProgram program = startProgram(WORDCODE_PATH, {"sweep", "--threads", "1"});
    // Well after start-up, long before one thread could sweep 2^32 codes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(program.pid, SIGINT);
    const ProgramRun run = finishProgram(program, 10);
    // 130 is 128 + 2, the shell's way of reporting SIGINT. Getting it together with the printed
    // counts shows that the program handled the signal and left by itself.
    ASSERT_EQ(run.status, 130) << "the sweep did not stop cleanly: " << run.err;
    std::smatch codes;
    // The match points into run.out, which therefore has to outlive it; a temporary string would
    // not do here.
    ASSERT_TRUE(std::regex_search(run.out, codes, std::regex("codes: +([0-9]+) \\(interrupted\\)")))
        << run.out;
    // Fewer than 2^32 codes proves that the sweep really was cut short and did not finish just
    // before the signal.
    EXPECT_LT(std::stoull(codes[1]), 4294967296ULL);
    EXPECT_NE(run.out.find("failures:     0"), std::string::npos);
    EXPECT_NE(run.err.find("wordcode: sweep interrupted after"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// An output that refuses every write ends the run at once, even while the
// input never ends.
TEST(Cli, FailedWriteStopsAnEndlessInput) {
    StartedProgram program = startProgram(WORDCODE_PATH, {"encode"}, {}, OutputTarget::Full);
    std::string block;
    // 4096 * 6 = 24,576 bytes a block. With at most 100,000 blocks the loop below is bounded at
    // about 2.5 GB, so a program that wrongly went on reading would fail the test instead of
    // hanging it.
    for (int i = 0; i < 4096; ++i) {
        block += "apple\n";
    }
    // Far more than one output buffer, yet only until the program stops reading.
    for (int i = 0; i < 100000; ++i) {
        // Once the program has gone, writing to its pipe fails with EPIPE, and that is the normal
        // way out of this loop. It needs SIGPIPE to be ignored in this process; with the default
        // action the signal would end the test program here.
        if (write(program.input, block.data(), block.size()) <= 0) {
            break;
        }
    }
    const ProgramRun run = finishProgram(program, 20);
    EXPECT_EQ(run.status, 2);
    // The whole text is compared: the failed write is reported once, not again for each block or
    // at exit.
    EXPECT_EQ(run.err, "wordcode: standard output: write error: No space left on device\n");
}

// With too little memory for the threads asked for, the sweep runs on the
// threads that could start, or says that none could; it never aborts.
TEST(Cli, SweepRunsOnTheThreadsThatStart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a small address-space limit";
#endif
    // ulimit -v counts in units of 1024 bytes, so the limit is about 61 MB of address space. Each
    // thread reserves its stack from that, often 8 MB on Linux, so 64 of them cannot fit. exec
    // replaces the shell, so the limit and the exit status are those of wordcode itself.
    const std::string command = std::string("ulimit -v 60000 && exec ") + WORDCODE_PATH +
                                " sweep --first 0 --last FFFF --threads 64";
    const ProgramRun run = runProgram("/bin/sh", {"-c", command});
    // How many threads fit depends on the machine, so both outcomes are allowed: 0 when at least
    // one started, 2 when none did. A run killed by an abort gives neither.
    ASSERT_TRUE(run.status == 0 || run.status == 2) << run.status << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("^wordcode: sweep: "))) << run.err;
    if (run.status == 0) {
        // The range 0 to FFFF has 65,536 codes. All of them must be counted although fewer threads
        // ran, so the share of a thread that did not start may not be lost.
        EXPECT_NE(run.out.find("codes:        65536\nfailures:     0\n"), std::string::npos)
            << run.out;
        EXPECT_TRUE(std::regex_search(run.err, std::regex("only [0-9]+ of 64 threads could start")))
            << run.err;
    }
}

// Valid UTF-8, checked independently of the program's own rules.
bool isValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        // The cast is needed because char may be signed, and bytes from 0x80 on would then compare
        // as negative numbers.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The tests go from the highest lead byte down, so the order matters: F0 and up gives 4,
        // E0 and up 3, and the rest from 80 on 2. Bytes that cannot lead at all get a length here
        // too and are refused on the next line.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // 80 to BF can only continue a character, C0 and C1 could only begin an overlong form, and
        // above F4 lies nothing that Unicode has. The sum refuses a character cut off by the end
        // of the text, such as a final C3, before the loop below would read past it.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // A continuation byte has the form 10xxxxxx, so its two top bits are compared: in "é",
            // C3 A9, A9 & C0 is 80.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// One rule per kind of output, whatever the command: "?" in text, escapes
// or U+FFFD in JSON, which stays valid UTF-8 whatever the input.
TEST(Cli, BytesThatAreNotTextAreShownOneWay) {
    // The literals are split because "c" is a hexadecimal digit and would otherwise become part of
    // the escape.
    const ProgramRun check = runProgram(WORDCODE_PATH, {"check",
                                                        "x\x1b"
                                                        "cy"});
    // The control byte is shown as "?" and takes one column, so the word keeps its width of four.
    EXPECT_EQ(check.out.substr(0, 5), "x?cy ");
    const ProgramRun stats = runProgram(WORDCODE_PATH, {"stats"},
                                        "x\x1b"
                                        "cy\n");
    EXPECT_NE(stats.out.find("longest fit:    x?cy\n"), std::string::npos) << stats.out;
    const ProgramRun escaped = runProgram(WORDCODE_PATH, {"stats", "--json"},
                                          "x\x1b"
                                          "cy\n");
    EXPECT_NE(escaped.out.find("\"longest_fit\": \"x\\u001bcy\""), std::string::npos)
        << escaped.out;
    // FF cannot occur in UTF-8 and no JSON escape stands for a lone byte, so U+FFFD takes its
    // place and the original byte cannot be recovered from the output.
    const ProgramRun replaced = runProgram(WORDCODE_PATH, {"stats", "--json"},
                                           "ab\xff"
                                           "cd\n");
    EXPECT_NE(replaced.out.find("\"longest_fit\": \"ab\\ufffdcd\""), std::string::npos)
        << replaced.out;
    // UTF-8 passes as it is, and the check column counts characters, not bytes.
    const ProgramRun accented = runProgram(WORDCODE_PATH, {"check", "Fabergé", "faberg"});
    // "é" is two bytes in one column: the code stands one byte further on.
    const std::regex codeColumn("^(.*?) [0-9A-F]{8}  ");
    std::smatch first;
    std::smatch second;
    // The second row is cut out into a named string because the pattern is tied to the start of
    // the text, and because the match points into the string it searched.
    const std::string secondLine = accented.out.substr(accented.out.find('\n') + 1);
    ASSERT_TRUE(std::regex_search(accented.out, first, codeColumn)) << accented.out;
    ASSERT_TRUE(std::regex_search(secondLine, second, codeColumn)) << accented.out;
    // Lengths are in bytes. For "Fabergé" the captured part is 8 bytes and 13 spaces, 21 in all;
    // for "faberg" it is 6 and 14, 20 in all. Both are 20 columns wide.
    EXPECT_EQ(first.length(1), second.length(1) + 1) << accented.out;
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::string input;
        for (int i = 0; i < 12; ++i) {
            // Gives 1 to 255. A NUL is left out because a line holding one is skipped and would
            // put nothing in the report; the next line replaces a newline because it would split
            // the word.
            const auto byte = static_cast<char>(1 + random() % 255);
            input += byte == '\n' ? 'x' : byte;
        }
        const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", "--json"}, input + "\n");
        EXPECT_TRUE(isValidUtf8(run.out)) << run.out;
    }
}

// Reads the first member of that name, so it suits names whose first occurrence is the one wanted.
// The pattern has no sign, so the -1 returned after a missing key cannot be mistaken for a value.
// EXPECT is used because ASSERT works only in functions that return void.
double jsonNumber(const std::string& json, const std::string& key) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(json, match, std::regex("\"" + key + "\": ([0-9.]+)"))) << key;
    return match.empty() ? -1 : std::stod(match[1]);
}

// The median is exact however many bits a word takes.
TEST(Cli, MedianOfLongWords) {
    // Two equal words have the same mean and median, so the test needs no known bit count.
    const std::string word(400, 'q');
    const ProgramRun run =
        runProgram(WORDCODE_PATH, {"stats", "--json"}, word + "\n" + word + "\n");
    const double mean = jsonNumber(run.out, "mean_bits");
    // Makes sure the word really is a long one: 400 letters must come to more than 1024 bits, far
    // beyond the 32 of a code.
    EXPECT_GT(mean, 1024);
    // The tolerance covers rounding: the mean is printed with two decimals and the median with
    // one, so equal values may differ by up to 0.055 in print.
    EXPECT_NEAR(jsonNumber(run.out, "median_bits"), mean, 0.1);
}

// A word fits exactly when its bits are at most 32, so the histogram's
// buckets up to the 32-bit mark hold the words that fit, and only those.
TEST(Cli, HistogramSplitsAtTheMarkWhereWordsStopFitting) {
    // Needs this word list on the machine; without it stats returns 2 and the assertion below
    // stops the test.
    const ProgramRun run =
        runProgram(WORDCODE_PATH, {"stats", "--json", "/usr/share/dict/american-english"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t upToTheMark = 0;
    const std::regex bucket("\\{\"from_bits\": ([0-9]+), \"words\": ([0-9]+)\\}");
    // Visits each bucket in the output in turn; the default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), bucket);
         it != std::sregex_iterator(); ++it) {
        // Buckets are judged by their lower edge. For the sum to equal "fit", a word of exactly 32
        // bits has to be counted below the bucket that starts at 32, not in it.
        if (std::stoul((*it)[1]) < 32) {
            upToTheMark += std::stoul((*it)[2]);
        }
    }
    // Catches a change of the output format that leaves the pattern without a match, which would
    // otherwise show up only as a puzzling sum of 0.
    EXPECT_GT(upToTheMark, 0U);
    EXPECT_EQ(static_cast<double>(upToTheMark), jsonNumber(run.out, "fit"));
}

}  // namespace

namespace {

// Gives the code in the form the program prints, eight capital digits with leading zeros, so it
// can be compared as text. Where several lines share a code, the word of any one of them will do.
std::string codeText(const char* word) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", wordcode::WordCoder().encode(word));
    return text;
}

// How many symbols the encoder coded before the interval ran out.
unsigned codedSymbols(const char* word) {
    return wordcode::WordCoder().encodeWalk(word, wordcode::kContextModel).symbols;
}

// The committed list, worked out by hand: "selector" spends exactly its 32
// bits on its own letters, so "selectors" gets its code; "user01" runs out
// within "user0", "iPhone14" within "iphone1". "Selector" and "Apple." have
// the keys of "selector" and "apple": distinct lines with one code, and so
// collisions, but not by key; ignoring case, "Selector" is "selector".
TEST(Cli, CollisionsOfAListWorkedOutByHand) {
    // These three checks guard the hand-made lists below, which hold only for a model with these
    // properties. If they fail after a change of the model, work the groups out again. "user01"
    // and "user02" share a code because five symbols at most are coded and they differ in the
    // sixth; "iPhone14" and "iPhone15" differ in the eighth, of which seven at most are coded.
    EXPECT_EQ(codedSymbols("selector"), 8U);
    EXPECT_LE(codedSymbols("user01"), 5U);
    EXPECT_LE(codedSymbols("iPhone14"), 7U);
    struct Group {
        std::string code;
        std::vector<std::string> lines;
        // How many different keys the lines have. 1 means that folding alone made them equal, as
        // with "apple" and "Apple."; 2 means that different keys got one code.
        int keys;
    };
    struct Choice {
        std::vector<std::string> flags;
        std::vector<Group> groups;
        const char* counts;  // in stats --json
    };
    std::vector<Choice> choices = {
        {{},
         {{codeText("selector"), {"selector", "selectors", "Selector"}, 2},
          {codeText("user01"), {"user01", "user02"}, 2},
          {codeText("iPhone14"), {"iPhone14", "iPhone15"}, 2},
          {codeText("apple"), {"apple", "Apple."}, 1}},
         "\"collision_groups\": 4, \"colliding_lines\": 9, \"folded_words\": 2,"},
        {{"--ignore-case"},
         {{codeText("selector"), {"selector", "selectors"}, 2},
          {codeText("user01"), {"user01", "user02"}, 2},
          {codeText("iPhone14"), {"iPhone14", "iPhone15"}, 2},
          {codeText("apple"), {"apple", "Apple."}, 1}},
         "\"collision_groups\": 4, \"colliding_lines\": 8, \"folded_words\": 2,"},
        {{"--by-key"},
         {{codeText("selector"), {"selector", "selectors"}, 2},
          {codeText("user01"), {"user01", "user02"}, 2},
          {codeText("iPhone14"), {"iPhone14", "iPhone15"}, 2}},
         "\"collision_groups\": 3, \"colliding_lines\": 6, \"folded_words\": 2,"},
    };
    for (Choice& choice : choices) {
        SCOPED_TRACE(choice.flags.empty() ? "by line" : choice.flags[0]);
        // The program prints groups by ascending code, and the codes come from the model, so the
        // order cannot be written down above. Comparing the strings is enough: all have eight
        // digits, and in ASCII the digits sort before A to F.
        std::sort(choice.groups.begin(), choice.groups.end(),
                  [](const Group& a, const Group& b) { return a.code < b.code; });
        // By key the JSON has another shape: the member is called "words", and the number of keys
        // is left out, since there each item is one key.
        const bool byKey = choice.flags == std::vector<std::string>{"--by-key"};
        std::string text;
        std::string json;
        for (const Group& group : choice.groups) {
            text += group.code;
            json +=
                "{\"code\": \"" + group.code + (byKey ? "\", \"words\": [" : "\", \"lines\": [");
            for (std::size_t i = 0; i < group.lines.size(); ++i) {
                text += "\t" + group.lines[i];
                json += (i == 0 ? "\"" : ", \"") + group.lines[i] + "\"";
            }
            text += "\n";
            json += byKey ? "]}\n" : "], \"keys\": " + std::to_string(group.keys) + "}\n";
        }
        std::vector<std::string> arguments = {"collisions"};
        arguments.insert(arguments.end(), choice.flags.begin(), choice.flags.end());
        // The path has to be last, because the JSON run below overwrites that entry.
        arguments.push_back(COLLISION_WORDS_PATH);
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, text);
        // Replaces the path by --json, so from here on the list comes through standard input. The
        // groups must be the same as those read from the file.
        arguments.back() = "--json";
        const ProgramRun asJson =
            runProgram(WORDCODE_PATH, arguments, readFile(COLLISION_WORDS_PATH));
        EXPECT_EQ(asJson.status, 1);
        EXPECT_EQ(asJson.out, json);
        // Turns the same flags into a stats call, whose totals have to agree with the groups just
        // checked.
        arguments.front() = "stats";
        const ProgramRun stats =
            runProgram(WORDCODE_PATH, arguments, readFile(COLLISION_WORDS_PATH));
        for (const char* part : {"\"words\": 10,", "\"exact\": 4,", "\"exact_percent\": 40.00,",
                                 choice.counts, "\"empty_lines\": 1, \"empty_keys\": 0,"}) {
            EXPECT_NE(stats.out.find(part), std::string::npos) << part << " in " << stats.out;
        }
        // The fingerprint itself is checked in VersionNamesTheModel; here its form is enough.
        EXPECT_TRUE(std::regex_search(stats.out, std::regex("\"model\": \"[0-9A-F]{8}\"")));
    }
}

// With several lists, stats gives each list's figures too; a file that
// cannot be read is in the list with its message in place of figures.
TEST(Cli, StatsOfSeveralFiles) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", "--json", COLLISION_WORDS_PATH,
                                                      "/nonexistent/words", STATS_WORDS_PATH});
    // One unreadable file makes the status 2, yet the lists before and after it are still counted
    // and reported.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "wordcode: /nonexistent/words: No such file or directory\n");
    // The directory before each list depends on the build, so the pattern leaves it open. [^{}]*
    // cannot cross a brace, which keeps one file's figures from being read as another's, and the
    // end of the pattern demands that "files" closes the object.
    const std::regex files(
        "\"files\": \\[\\{\"file\": \"[^\"]*collision_words.txt\", \"words\": 10, "
        "[^{}]*\\}, \\{\"file\": \"/nonexistent/words\", \"error\": \"No such file or "
        "directory\"\\}, \\{\"file\": \"[^\"]*stats_words.txt\", \"words\": 9, [^{}]*\\}\\]\\}\n$");
    EXPECT_TRUE(std::regex_search(run.out, files)) << run.out;
    // "-" puts standard input among the files. Its one word "Apple" is expected to be exact and
    // not folded: a change of case alone does not count against a word, while "A." in the table is
    // refused by --strict.
    const ProgramRun text = runProgram(
        WORDCODE_PATH, {"stats", COLLISION_WORDS_PATH, "/nonexistent/words", "-"}, "Apple\n");
    EXPECT_EQ(text.status, 2);
    EXPECT_TRUE(std::regex_search(
        text.out,
        std::regex("\nfiles:\n  [^\n]*collision_words.txt: 10 words, 5 fit \\(50.00 %\\), "
                   "4 exact \\(40.00 %\\), 4 collision groups, 2 folded\n"
                   "  /nonexistent/words: No such file or directory\n"
                   "  standard input: 1 word, 1 fit \\(100.00 %\\), 1 exact \\(100.00 %\\), "
                   "0 collision groups, 0 folded\n")))
        << text.out;
    // The counts say what they counted, and their plurals are right.
    const struct {
        // The flags of a run and the line they must produce.
        std::vector<std::string> flags;
        const char* line;
    } counted[] = {
        {{}, "collisions:     1 group, 3 distinct lines\n"},
        {{"--ignore-case"}, "collisions:     1 group, 2 lines distinct ignoring case\n"},
        {{"--by-key"}, "collisions:     0 groups, 0 distinct keys\n"},
    };
    for (const auto& choice : counted) {
        std::vector<std::string> arguments = {"stats"};
        arguments.insert(arguments.end(), choice.flags.begin(), choice.flags.end());
        // Four lines, three of which share a code: "zeus", "Zeus" and "zeus." are three different
        // lines, two when case is ignored, and one key, which collides with nothing. The "." has
        // an empty key, so it is counted separately and alone forms no group.
        const ProgramRun one = runProgram(WORDCODE_PATH, arguments, "zeus\nZeus\nzeus.\n.\n");
        EXPECT_NE(one.out.find(choice.line), std::string::npos) << one.out;
        EXPECT_NE(one.out.find("\nempty keys:     1, nothing to code (code 00000000)\n"),
                  std::string::npos)
            << one.out;
    }
}

// Over generated words, collisions reports exactly the codes that two or
// more distinct items share (lines, lines ignoring case, keys), with their
// first spellings in input order and, by line, the number of their keys.
TEST(Cli, CollisionsAreExactlyTheSharedCodes) {
    std::mt19937 random(5);
    const std::string letters = "aeiouAEnst.1";  // few letters: many shared codes
    std::vector<std::string> words;
    std::string input;
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 4 to 11, so some words are coded in full and others are cut off, and
        // both ways of sharing a code occur.
        std::string word(4 + random() % 8, ' ');
        for (char& c : word) {
            c = letters[random() % letters.size()];
        }
        words.push_back(word);
        input += word + "\n";
    }
    // Folds ASCII letters only and does not depend on the locale.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // A second, independent version of the key, valid only for the characters in letters: "."
    // counts as a space, and spaces at the end do not count. "An.s." becomes "an s". A letter
    // added above may need a rule here.
    const auto keyOf = [&](const std::string& word) {
        std::string key;
        for (const char c : word) {
            key += lower(c) == '.' ? ' ' : lower(c);
        }
        // Comes after the replacement, as dots at the end have become spaces by now. For a word of
        // dots alone find_last_not_of gives npos, npos + 1 is 0, and the key becomes empty.
        key.erase(key.find_last_not_of(' ') + 1);
        return key;
    };
    const auto folded = [&](std::string word) {
        std::transform(word.begin(), word.end(), word.begin(), lower);
        return word;
    };
    // Runs parallel to flags below: the line itself, the line in small letters, the key. Comparing
    // by line has no flag of its own, so its place holds --json, and that choice checks the JSON
    // form as well.
    const std::function<std::string(const std::string&)> itemOf[] = {
        [](const std::string& word) { return word; }, folded, keyOf};
    const char* flags[] = {"--json", "--ignore-case", "--by-key"};
    const wordcode::WordCoder coder;
    for (int choice = 0; choice < 3; ++choice) {
        SCOPED_TRACE(flags[choice]);
        std::map<std::string, bool> seen;  // items
        // Ordered by code, which is also the order in which the program prints its groups.
        std::map<std::uint32_t, std::vector<std::string>> byCode;
        for (const std::string& word : words) {
            // Only the first spelling of an item is kept, in input order; a later one with the
            // same item is the same thing again and not a collision.
            if (seen.emplace(itemOf[choice](word), true).second) {
                byCode[coder.encode(word.c_str())].push_back(word);
            }
        }
        std::string expected;
        for (const auto& [code, spellings] : byCode) {
            // A code with a single item is not shared.
            if (spellings.size() < 2) {
                continue;
            }
            char text[16];
            std::snprintf(text, sizeof text, "%08X", code);
            if (choice == 0) {  // JSON, with the keys counted
                std::map<std::string, bool> keys;
                expected += std::string("{\"code\": \"") + text + "\", \"lines\": [";
                for (std::size_t i = 0; i < spellings.size(); ++i) {
                    expected += (i == 0 ? "\"" : ", \"") + spellings[i] + "\"";
                    keys[keyOf(spellings[i])] = true;
                }
                expected += "], \"keys\": " + std::to_string(keys.size()) + "}\n";
                continue;
            }
            expected += text;
            for (const std::string& spelling : spellings) {
                expected += "\t" + spelling;
            }
            expected += "\n";
        }
        // Without a single shared code the comparison would hold for two empty texts and prove
        // nothing.
        ASSERT_FALSE(expected.empty());
        const ProgramRun run = runProgram(WORDCODE_PATH, {"collisions", flags[choice]}, input);
        EXPECT_EQ(run.status, 1);
        // Compares with == inside EXPECT_TRUE so that a failure prints one sentence; EXPECT_EQ
        // would print both texts, which are long here.
        EXPECT_TRUE(run.out == expected) << "the groups differ from the codes the coder gives";
    }
}

// With --line-buffered each answer comes at once, while the input stays
// open: wordcode can serve as a coprocess.
TEST(Cli, LineBufferedAnswersEachItemAtOnce) {
    // One run of the program and the lines it is asked in turn, each with the full answer that has
    // to arrive before the next question is sent.
    struct Exchange {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> questionsAndAnswers;
    };
    const Exchange exchanges[] = {
        {{"encode", "--line-buffered"}, {{"a\n", "297CC832\n"}, {"s\n", "00040000\n"}}},
        {{"decode", "--line-buffered"}, {{"297CC832\n", "a\n"}, {"40000\n", "s\n"}}},
        {{"check", "--json", "--line-buffered"},
         {{"a\n",
           "{\"word\": \"a\", \"code\": \"297CC832\", \"fits\": true, \"exact\": true, "
           "\"empty\": false, \"decoded\": \"a\", \"bits\": 4.2}\n"}}},
    };
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE(exchange.arguments[0]);
        StartedProgram program = startProgram(WORDCODE_PATH, exchange.arguments);
        for (const auto& [question, answer] : exchange.questionsAndAnswers) {
            ASSERT_EQ(write(program.input, question.data(), question.size()),
                      static_cast<ssize_t>(question.size()));
            std::string got;
            // A pipe may deliver an answer in pieces, so reading goes on until enough bytes are
            // there. The comparison after the loop then catches wrong bytes, and extra ones that
            // came with the last piece.
            while (got.size() < answer.size()) {
                pollfd ready = {program.output, POLLIN, 0};
                // Bounds the wait: if the program held its answer back, a plain read would block
                // forever, because the input stays open.
                ASSERT_EQ(poll(&ready, 1, 10000), 1) << "no answer to " << question;
                char chunk[256];
                const ssize_t size = read(program.output, chunk, sizeof chunk);
                // 0 would mean that the program closed its output before it had answered in full.
                ASSERT_GT(size, 0);
                got.append(chunk, static_cast<std::size_t>(size));
            }
            EXPECT_EQ(got, answer);
        }
        EXPECT_EQ(finishProgram(program).status, 0);
    }
}

// encode and decode code their items in blocks: across many blocks, with
// bad lines between them, the results are the definition's, in order, and
// each message names its line.
TEST(Cli, CodesInBlocksAsTheDefinitionDoes) {
    // Codes one item at a time and so serves as the reference for what the program does in blocks.
    wordcode::WordCoder coder;
    coder.init();
    std::mt19937 random(3);
    std::string words;
    std::string codes;
    std::string codeLines;  // the codes and the bad lines among them
    std::string texts;
    std::string paddedTexts;
    std::string expectedErrors;
    for (int line = 1; line <= 10000; ++line) {
        if (line % 3001 == 0) {
            words += std::string("bad\0word\n", 9);
            codeLines += "not-a-code\n";
            expectedErrors += "standard input:" + std::to_string(line);
            continue;
        }
        std::string word;
        // 0 to 11 bytes, so empty lines occur too.
        for (unsigned i = static_cast<unsigned>(random() % 12); i > 0; --i) {
            // About one byte in four can be anything from 1 to 255; the others are small letters,
            // so that many words still have something to code.
            word += static_cast<char>(random() % 4 == 0 ? 1 + random() % 255 : 'a' + random() % 26);
        }
        // A newline would split the line and put the numbering out of step, and a CR at the end
        // would be taken as part of the line end. Such a word becomes the empty word, which keeps
        // the line count.
        if (word.find('\n') != std::string::npos || word.find('\r') != std::string::npos) {
            word.clear();
        }
        words += word + "\n";
        const std::uint32_t code = coder.encode(word.c_str());
        char hexCode[16];
        std::snprintf(hexCode, sizeof hexCode, "%08X\n", static_cast<unsigned>(code));
        codes += hexCode;
        codeLines += hexCode;
        char text[257];
        coder.decode(code, text, sizeof text);
        // The padded text must be recorded before the next step strips it. A text of nothing but
        // spaces gives npos + 1 = 0 and becomes an empty line.
        std::string padded = text;
        paddedTexts += padded + "\n";
        padded.erase(padded.find_last_not_of(' ') + 1);
        texts += padded + "\n";
    }
    // Reduces each message to the place it names: "wordcode: standard input:3001: holds a NUL
    // byte; skipped" becomes "standard input:3001". The 10 is the length of "wordcode: ", where
    // the search for the next ": " starts, and the results are joined without a separator, as in
    // expectedErrors.
    const auto messageLines = [](const std::string& err) {
        std::string lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            lines += line.substr(std::string("wordcode: ").size(), line.find(": ", 10) - 10);
        }
        return lines;
    };
    const ProgramRun encoded = runProgram(WORDCODE_PATH, {"encode"}, words);
    EXPECT_EQ(encoded.status, 2);
    // The whole output is compared, so a bad line may neither leave an empty result nor disturb
    // the order of the lines around it.
    EXPECT_EQ(encoded.out, codes);
    EXPECT_EQ(messageLines(encoded.err), expectedErrors) << encoded.err;
    const ProgramRun decoded = runProgram(WORDCODE_PATH, {"decode"}, codeLines);
    EXPECT_EQ(decoded.status, 2);
    EXPECT_EQ(decoded.out, texts);
    EXPECT_EQ(messageLines(decoded.err), expectedErrors) << decoded.err;
    const ProgramRun padded = runProgram(WORDCODE_PATH, {"decode", "--keep-padding"}, codeLines);
    EXPECT_EQ(padded.out, paddedTexts);
}

// The longest word that fits is the one with the longest key: padding and
// punctuation after a word do not make it longer.
TEST(Cli, LongestFitGoesByTheKey) {
    // Both other lines are longer in bytes than the 8 of "selector", but their keys are only
    // "zeus" and "a", so a comparison of raw lengths would pick the wrong word.
    const ProgramRun run =
        runProgram(WORDCODE_PATH, {"stats", "--json"}, "zeus      \nselector\na.........\n");
    EXPECT_NE(run.out.find("\"longest_fit\": \"selector\""), std::string::npos) << run.out;
}

// Reads a line of encode --pairs back: \t, \\ and \xHH, every other byte as it is.
std::string unescapedLine(const std::string& shown) {
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes += shown[i];
        } else if (shown.at(i + 1) == 't') {
            bytes += '\t';
            ++i;
        } else if (shown[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else {
            EXPECT_EQ(shown[i + 1], 'x') << shown;
            // Takes the two digits after the "x": \x1B gives 27. The step of 3 below, with the
            // loop's own ++i, passes the four characters of the escape.
            bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        }
    }
    return bytes;
}

// Every line, whatever its bytes, comes back from the table of pairs, with
// the code that encode gives it; the table holds no control byte but its
// tabs and newlines, and is valid UTF-8.
TEST(Cli, PairsReadBackToTheLinesGiven) {
    std::mt19937 random(13);
    // Edge cases that random lines would rarely hit: an empty line, a tab, texts that look like
    // escapes and must not turn into the byte they spell, the control character U+0085 in valid
    // UTF-8, an "é" followed by half of another, a byte-order mark, a CR inside a line, and DEL.
    std::vector<std::string> lines = {"",         "\t",           "\\",           "\\t",  "a\\x41",
                                      "\xC2\x85", "\xC3\xA9\xC3", "\xEF\xBB\xBF", "x\ry", "\x7F"};
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        for (auto length = random() % 12; length > 0; --length) {
            // One byte in three is drawn from 1 to 255 and the others from the printable ASCII
            // range 20 to 7E, so lines mix plain text with bytes that need an escape.
            const auto byte =
                static_cast<char>(random() % 3 == 0 ? 1 + random() % 255 : 0x20 + random() % 0x5F);
            line += byte == '\n' ? 'n' : byte;
        }
        if (!line.empty() && line.back() == '\r') {
            line.back() = 'r';  // a CR before the newline ends the line
        }
        lines.push_back(line);
    }
    std::string input = "a\n";  // not a byte-order mark at the start of the input
    for (const std::string& line : lines) {
        input += line + "\n";
    }
    const ProgramRun pairs = runProgram(WORDCODE_PATH, {"encode", "--pairs"}, input);
    const ProgramRun codes = runProgram(WORDCODE_PATH, {"encode"}, input);
    ASSERT_EQ(pairs.status, 0) << pairs.err;
    EXPECT_TRUE(isValidUtf8(pairs.out));
    // The table and the plain codes are read in step, one row for each input line, so a row lost
    // or added in either shows up as a mismatch in the lines that follow.
    std::istringstream table(pairs.out);
    std::istringstream plain(codes.out);
    std::string row;
    std::string code;
    ASSERT_TRUE(std::getline(table, row) && std::getline(plain, code));
    EXPECT_EQ(row, "a\t" + code);
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::getline(table, row) && std::getline(plain, code));
        const auto tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos) << row;
        // Just one tab may stand in a row, the separator: a tab within the word has to appear as
        // \t, or the columns could not be told apart.
        EXPECT_EQ(row.find('\t', tab + 1), std::string::npos) << row;
        EXPECT_TRUE(std::none_of(row.begin(), row.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        })) << row;
        // Reading the escapes back must give the very bytes that went in, so two different lines
        // cannot look the same in the table.
        EXPECT_EQ(unescapedLine(row.substr(0, tab)), line);
        EXPECT_EQ(row.substr(tab + 1), code);
    }
    // With the rows above, this shows that there are as many rows as input lines.
    EXPECT_FALSE(std::getline(table, row));
}

// Standard input and --from files end lines at LF or CRLF only: each line
// is coded, and shown by --pairs, as the same bytes given as an argument.
TEST(Cli, EndsInputLinesAtLfOrCrlfOnly) {
    // One path serves all the cases; writeFile puts the input of the current case there before the
    // program reads it.
    const std::string list = testing::TempDir() + "line-endings.txt";
    for (const LineEndingCase& c : lineEndingCases()) {
        SCOPED_TRACE(c.name);
        writeFile(list, c.input);
        // The "--" lets a line that begins with a dash pass as a word and not as an option.
        std::vector<std::string> asArguments = {"encode", "--pairs", "--"};
        // A program's arguments end at a NUL, so the lines of a case must not contain one; it
        // would be cut short here but not in the file.
        asArguments.insert(asArguments.end(), c.lines.begin(), c.lines.end());
        // No line, no argument: standard input is read, and is empty.
        const ProgramRun expected = runProgram(WORDCODE_PATH, asArguments);
        const ProgramRun fromInput = runProgram(WORDCODE_PATH, {"encode", "--pairs"}, c.input);
        const ProgramRun fromFile =
            runProgram(WORDCODE_PATH, {"encode", "--pairs", "--from", list});
        // Arguments have no line ends to interpret, which makes them the reference: where a reader
        // split or trimmed a line differently, its row in the table would differ.
        EXPECT_EQ(fromInput.out, expected.out);
        EXPECT_EQ(fromInput.status, expected.status) << fromInput.err;
        EXPECT_EQ(fromFile.out, expected.out);
        EXPECT_EQ(fromFile.status, expected.status) << fromFile.err;
    }
}

// Items from files are named FILE:N; a lone argument that names a file is
// coded as a word, with a note that --from reads it.
TEST(Cli, ItemsFromFiles) {
    // A writable array and not a pointer to a literal, because mkdtemp puts the name it chose in
    // place of the X's.
    char directory[] = "/tmp/wordcode-from-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string list = std::string(directory) + "/list.txt";
    std::FILE* file = std::fopen(list.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("zeus\n\0\na\n", 1, 9, file);
    std::fclose(file);
    const ProgramRun fromFile = runProgram(WORDCODE_PATH, {"check", "--from", list, "--json"});
    EXPECT_EQ(fromFile.status, 2);
    // The position just after the last opening brace is where the final object begins, so "a" has
    // to be the last word reported: reading went on after the skipped line.
    EXPECT_EQ(fromFile.out.find("\"word\": \"a\""), fromFile.out.rfind('{') + 1) << fromFile.out;
    EXPECT_EQ(fromFile.err, "wordcode: " + list + ":2: holds a NUL byte; skipped\n");
    const std::string note = "wordcode: argument 1: \"" + list +
                             "\" names a file but was coded as a word; --from " + list +
                             " reads the file\n";
    for (const char* command : {"encode", "check"}) {
        SCOPED_TRACE(command);
        const ProgramRun asWord = runProgram(WORDCODE_PATH, {command, list});
        // The same path given as a line is coded as a word too, so it supplies the output and
        // status that the run above must have. The note may appear on standard error but may
        // change nothing else.
        const ProgramRun inDirectory = runProgram(WORDCODE_PATH, {command}, list + "\n");
        EXPECT_EQ(asWord.err, note);
        EXPECT_EQ(asWord.out, inDirectory.out);
        EXPECT_EQ(asWord.status, inDirectory.status);
        // Not for a directory, nor among other words.
        EXPECT_EQ(runProgram(WORDCODE_PATH, {command, directory}).err, "");
        EXPECT_EQ(runProgram(WORDCODE_PATH, {command, list, "a"}).err, "");
    }
    // The file has to go first, since rmdir removes only an empty directory.
    std::remove(list.c_str());
    rmdir(directory);
}

}  // namespace
