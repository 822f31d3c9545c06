// wordcode end to end: the real binary on a table of arguments and inputs.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "word_coder.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    const char* out;         // expected standard output exactly; nullptr: checked elsewhere
    const char* errPattern;  // a regular expression that standard error matches
    int status;
};

const std::string kLongLine(5000, 'x');

const std::string kStatsList = STATS_WORDS_PATH;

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
         "^wordcode: line 2: holds a NUL byte; skipped\n$",
         2},
        {"encode skips an over-long line",
         {"encode"},
         "a\n" + kLongLine + "\r\ns\n",
         "297CC832\n00040000\n",
         "^wordcode: line 2: longer than 4096 bytes; skipped\n$",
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
         "^wordcode: line 2: \"q\\\\x01\" is not a code.*\n$",
         2},
        {"check a word that fits", {"check", "a"}, "", nullptr, "^$", 0},
        {"check a word that does not fit", {"check", "a", "communication"}, "", nullptr, "^$", 1},
        {"check with a bad line",
         {"check"},
         std::string("a\n\0\n", 4),
         nullptr,
         "^wordcode: line 2: holds a NUL byte; skipped\n$",
         2},
        {"stats of a missing file",
         {"stats", "/nonexistent/words"},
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
        {"version", {"--version"}, "", "wordcode " WORDCODE_VERSION "\n", "^$", 0},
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
         "^wordcode: --threads: must be at least 1\n$",
         2},
        {"sweep with a negative thread count",
         {"sweep", "--threads", "-2"},
         "",
         "",
         "^wordcode: ",
         2},
    };
}

TEST(Cli, TableOfCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(WORDCODE_PATH, c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        if (c.out != nullptr) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.errPattern))) << run.err;
    }
}

TEST(Cli, CheckLines) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"check", "a", "Communication", "s"});
    EXPECT_EQ(run.status, 1);
    const std::regex lines(
        "a {19} 297CC832  fits {9}<a   > {16}  4\\.2 bits\n"
        "Communication {7} [0-9A-F]{8}  does not fit <communic> {12}[ 0-9]{3}\\.[0-9] bits\n"
        "s {19} 00040000  fits {9}<s   > {16}[ 0-9]{3}\\.[0-9] bits\n");
    EXPECT_TRUE(std::regex_match(run.out, lines)) << run.out;
}

TEST(Cli, ExplainShowsWhereTheBitsRanOut) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"check", "--explain", "communication", "a"});
    EXPECT_EQ(run.status, 1);
    // Eight symbols are coded, then the marker, then the five that were not.
    const auto marker = run.out.find("the 32 bits ran out here");
    ASSERT_NE(marker, std::string::npos) << run.out;
    const std::string before = run.out.substr(0, marker);
    const std::string after = run.out.substr(marker);
    EXPECT_TRUE(std::regex_search(before, std::regex("\n    c +18 +[0-9.]+ +[0-9.]+  #+\n")));
    EXPECT_TRUE(std::regex_search(before, std::regex("\n    c +[0-9]+ +[0-9.]+ +32\\.0  #+\n")))
        << before;
    EXPECT_TRUE(std::regex_search(after, std::regex("\n    n +[0-9]+ +[0-9.]+ +[0-9.]+  #+\na ")));
    // "a" fits: its rows are the symbol, the space that ends it and two more padding spaces.
    const std::string forA = run.out.substr(run.out.find("\na ") + 1);
    EXPECT_TRUE(
        std::regex_search(forA, std::regex("    a +3 +4\\.2 +4\\.2  ####\n"
                                           "    space +0 +[0-9.]+ +[0-9.]+  #+  \\(padding\\)\n"
                                           "    space +0 +[0-9.]+ +[0-9.]+  #+  \\(padding\\)\n"
                                           "    space +0 +[0-9.]+ +32\\.0  #+  \\(padding\\)\n$")))
        << forA;
    EXPECT_EQ(forA.find("ran out"), std::string::npos);
}

TEST(Cli, StatsJsonOnAKnownList) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", "--json", kStatsList});
    EXPECT_EQ(run.status, 0) << run.err;
    // Six short words fit and are at most five letters; three of 20 or
    // more letters fit neither way; the empty line is not a word.
    for (const char* part :
         {"\"words\": 9,", "\"fit\": 6,", "\"fit_percent\": 66.67,", "\"radix_fit\": 6,",
          "\"radix_fit_percent\": 66.67,", "\"longest_fit\": \"apple\",", "\"empty_lines\": 1,"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"mean_bits\": [0-9]+\\.[0-9]{2},")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"median_bits\": [0-9]+\\.[0-9],")));
    // The same list from standard input gives the same object.
    const ProgramRun piped = runProgram(WORDCODE_PATH, {"stats", "--json"},
                                        "a\r\nthe\ncat\r\ndog\n\nit\napple\nInternationalization\n"
                                        "counterrevolutionaries\r\nelectroencephalograph\n");
    EXPECT_EQ(piped.out, run.out);
}

TEST(Cli, StatsTextReport) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"stats", kStatsList});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part :
         {"words:          9\n", "round-trip:     6 (66.67 %)\n", "radix packing:  6 (66.67 %)",
          "longest fit:    apple\n", "empty lines:    1", "bits per word:\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
}

TEST(Cli, HelpForTheProgramAndEveryCommand) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"encode", "--help"},
                                               {"decode", "--help"},
                                               {"check", "--help"},
                                               {"stats", "--help"}}) {
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: wordcode"), std::string::npos) << run.out;
    }
}

TEST(Cli, DecodeIsTheInverseOfEncodeForWordsThatFit) {
    std::string words;
    for (const char* word : {"apple", "cat", "Zeus", "brief", "the", "a", "x9", "q"}) {
        words += word;
        words += '\n';
    }
    const ProgramRun encoded = runProgram(WORDCODE_PATH, {"encode"}, words);
    const ProgramRun decoded = runProgram(WORDCODE_PATH, {"decode"}, encoded.out);
    EXPECT_EQ(decoded.out, "apple\ncat\nzeus\nbrief\nthe\na\nx9\nq\n");
}

// The first results come out while the input is still open: the command
// streams, and writes in blocks once it has a block to write.
TEST(Cli, StreamsResultsBeforeTheInputEnds) {
    StartedProgram program = startProgram(WORDCODE_PATH, {"encode"});
    // 16,384 words make 147,456 bytes of codes, more than one output block.
    std::string input;
    for (int i = 0; i < 16384; ++i) {
        input += "a\n";
    }
    ASSERT_EQ(write(program.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    pollfd ready = {program.output, POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 10000), 1) << "no output while the input was open";
    const ProgramRun run = finishProgram(program);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.size(), 16384U * 9);
}

// The sweep of the slice that the fast-path tests also cover: no failure,
// and the counts by length that the straightforward decoder gives.
TEST(Cli, SweepOfASliceAgreesWithTheDefinition) {
    const ProgramRun run = runProgram(WORDCODE_PATH, {"sweep", "--first", "29700000", "--last",
                                                      "0x29afffff", "--threads", "2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    wordcode::WordCoder coder;
    coder.init();
    std::map<unsigned, unsigned long long> expected;
    unsigned longest = 0;
    unsigned long long overBuffer = 0;
    for (std::uint64_t code = 0x29700000; code <= 0x29AFFFFF; ++code) {
        char text[8];
        const auto walk = coder.decodeWalk(static_cast<std::uint32_t>(code), text, sizeof text,
                                           wordcode::kContextModel);
        ++expected[walk.symbols];
        longest = std::max(longest, walk.symbols);
        overBuffer += walk.symbols > 19 ? 1 : 0;
    }
    std::ostringstream byLength;
    for (const auto& [length, count] : expected) {
        byLength << (length == expected.begin()->first ? "" : ", ") << '"' << length
                 << "\": " << count;
    }
    std::ostringstream longestPart;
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
    StartedProgram program = startProgram(WORDCODE_PATH, {"sweep", "--threads", "1"});
    // Well after start-up, long before one thread could sweep 2^32 codes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(program.pid, SIGINT);
    const ProgramRun run = finishProgram(program, 10);
    ASSERT_EQ(run.status, 130) << "the sweep did not stop cleanly: " << run.err;
    std::smatch codes;
    ASSERT_TRUE(std::regex_search(run.out, codes, std::regex("codes: +([0-9]+) \\(interrupted\\)")))
        << run.out;
    EXPECT_LT(std::stoull(codes[1]), 4294967296ULL);
    EXPECT_NE(run.out.find("failures:     0"), std::string::npos);
    EXPECT_NE(run.err.find("wordcode: sweep interrupted after"), std::string::npos) << run.err;
}

}  // namespace
