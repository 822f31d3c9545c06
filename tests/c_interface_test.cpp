// The C interface, through C programs built on the static and the shared
// library (tests/c_interface_check.c), against wordcode and the library's
// own word analysis: the same codes, texts, verdicts and bits on generated
// words and codes, the loader's messages, and every error path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coder_test_support.h"
#include "program_runner.h"
#include "word_analysis.h"
#include "wordcode.h"

namespace wordcode {
namespace {

// Runs each program listed, comma separated, in C_INTERFACE_PROGRAMS and compares its output with
// that of the wordcode program or with a WordAnalyser called in this process. The listed names
// become the parameters of CInterfaceTest, so each of its tests runs once for every program. Words
// and codes come from generators with fixed seeds, topped up with a few chosen cases. The batch
// test at the end calls the library directly instead, since it needs null-free pointers, lengths
// and untouched results that lines of text cannot convey.
std::vector<std::string> cInterfacePrograms() {
    std::vector<std::string> programs;
    std::stringstream list(C_INTERFACE_PROGRAMS);
    for (std::string program; std::getline(list, program, ',');) {
        programs.push_back(program);
    }
    return programs;
}

// Generated words as lines: any byte but NUL, LF and CR, which end a line.
std::string generatedLines(unsigned seed, std::size_t count) {
    std::string lines;
    for (std::string word : generatedWords(seed, count, WordShape{5, 12, 50})) {
        for (char& c : word) {
            // Replacing the byte rather than removing it keeps the word's length, and keeps one
            // word to one line.
            c = c == '\n' || c == '\r' ? 'n' : c;
        }
        lines += word + "\n";
    }
    return lines;
}

std::string codeLines(const std::vector<std::uint32_t>& codes) {
    std::string lines;
    char line[16];
    for (const std::uint32_t code : codes) {
        // Eight digits, the LF and the NUL take 10 of the 16 bytes.
        std::snprintf(line, sizeof line, "%08X\n", static_cast<unsigned>(code));
        lines += line;
    }
    return lines;
}

// The lines of output, the same from the C program and from wordcode.
void expectSameOutput(const std::string& program, const std::vector<std::string>& cArguments,
                      const std::vector<std::string>& wordcodeArguments, const std::string& input) {
    // Both programs get the same input. A failed ASSERT leaves only this function, so the calling
    // test still goes on to its next comparison.
    const ProgramRun fromC = runProgram(program, cArguments, input);
    const ProgramRun fromWordcode = runProgram(WORDCODE_PATH, wordcodeArguments, input);
    ASSERT_EQ(fromC.status, 0) << fromC.err;
    ASSERT_EQ(fromWordcode.status, 0) << fromWordcode.err;
    // The C program reports failed checks on standard error, so anything there is unwelcome even
    // when the outputs agree.
    EXPECT_EQ(fromC.err, "");
    // Without this, two programs that both printed nothing would count as agreeing.
    ASSERT_FALSE(fromC.out.empty());
    EXPECT_EQ(fromC.out, fromWordcode.out);
}

class CInterfaceTest : public testing::TestWithParam<std::string> {};

// The same words go through twice, without a model argument and with the old model, so that
// passing a model on is compared as well.
TEST_P(CInterfaceTest, EncodesGeneratedWordsAsWordcodeDoes) {
    const std::string words = generatedLines(5, 3000);
    expectSameOutput(GetParam(), {"encode"}, {"encode"}, words);
    expectSameOutput(GetParam(), {"encode", OLD_MODEL_PATH}, {"encode", "--model", OLD_MODEL_PATH},
                     words);
}

TEST_P(CInterfaceTest, DecodesCodesAsWordcodeDoes) {
    const WordCoder coder;
    // The codes from this helper are computed for kContextModel alone; the run with the old model
    // reuses them as ordinary input.
    std::vector<std::uint32_t> codes = codesAtFirstAndPairEdges(coder, kContextModel);
    std::mt19937 random(9);
    for (unsigned i = 0; i < 2000; ++i) {
        // The generator yields 32 bits at a time, so the random codes can come from the whole
        // range and the cast loses nothing.
        codes.push_back(static_cast<std::uint32_t>(random()));
    }
    // The two ends of the code range are added by hand, as random draws would hardly hit them.
    codes.insert(codes.end(), {0u, 0xFFFFFFFFu});
    expectSameOutput(GetParam(), {"decode"}, {"decode"}, codeLines(codes));
    expectSameOutput(GetParam(), {"decode", OLD_MODEL_PATH}, {"decode", "--model", OLD_MODEL_PATH},
                     codeLines(codes));
}

TEST_P(CInterfaceTest, ChecksWordsAsTheWordAnalysisDoes) {
    // The last LF stands alone and makes an empty word, so four lines follow the 2000 generated
    // ones.
    const std::string lines = generatedLines(6, 2000) + "apple\nC++\ncommunication\n\n";
    const ProgramRun run = runProgram(GetParam(), {"check"}, lines);
    ASSERT_EQ(run.status, 0) << run.err;
    const WordCoder coder;
    const WordAnalyser analyser(coder, kContextModel);
    std::istringstream words(lines);
    std::istringstream results(run.out);
    std::size_t count = 0;
    for (std::string word, result; std::getline(words, word); ++count) {
        ASSERT_TRUE(std::getline(results, result)) << "no result for line " << count + 1;
        const WordAnalysis analysis = analyser.analyse(word, false);
        char expected[64];
        // Must stay the same as the format in runCheck of the C program, because the lines are
        // compared as text.
        std::snprintf(expected, sizeof expected, "%08X %d %d %.17g",
                      static_cast<unsigned>(analysis.code), analysis.fits ? 1 : 0,
                      analysis.exact ? 1 : 0, analysis.bits);
        EXPECT_EQ(result, expected) << shown(word);
    }
    // Shows that the loop reached every line, 2000 generated and 4 chosen, and did not end early.
    EXPECT_EQ(count, 2004u);
}

TEST_P(CInterfaceTest, LoadsModelsWithTheLoadersMessages) {
    const std::string directory = testing::TempDir();
    const std::string bad = directory + "c_interface_short.model";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a program opens it.
    std::ofstream(bad) << "wordcode-model 1\n";
    const ProgramRun fromWordcode = runProgram(WORDCODE_PATH, {"model", bad});
    // wordcode exits with 2 for a bad model, whereas the C program's load mode prints the refusal
    // and exits with 0.
    ASSERT_EQ(fromWordcode.status, 2);
    const ProgramRun loaded = runProgram(GetParam(), {"load", bad});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // WORDCODE_ERROR_MODEL, then the message that wordcode shows after its name.
    EXPECT_EQ("wordcode: " + loaded.out.substr(2), fromWordcode.err);
    EXPECT_EQ(loaded.out.substr(0, 2), "2 ");

    // The empty list stands for a run without a model argument, the other for the old model.
    for (const std::vector<std::string>& model :
         {std::vector<std::string>{}, std::vector<std::string>{OLD_MODEL_PATH}}) {
        std::vector<std::string> arguments{"model", "--json"};
        arguments.insert(arguments.end(), model.begin(), model.end());
        const ProgramRun shown = runProgram(WORDCODE_PATH, arguments);
        arguments = {"load"};
        arguments.insert(arguments.end(), model.begin(), model.end());
        const ProgramRun fingerprint = runProgram(GetParam(), arguments);
        ASSERT_EQ(fingerprint.status, 0) << fingerprint.err;
        // Eight hex digits and the LF; the search below uses only the digits.
        ASSERT_EQ(fingerprint.out.size(), 9u);
        EXPECT_NE(shown.out.find("\"fingerprint\": \"" + fingerprint.out.substr(0, 8) + "\""),
                  std::string::npos)
            << shown.out;
    }
}

TEST_P(CInterfaceTest, RefusesBadArgumentsAndCutsToFit) {
    // The run must be silent as well as successful, since each failed check writes a line to
    // standard error.
    const ProgramRun run = runProgram(GetParam(), {"errors", WORDCODE_VERSION, OLD_MODEL_PATH});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // And a failing check does fail: another version is not this one's.
    const ProgramRun wrong = runProgram(GetParam(), {"errors", "0.0.0", OLD_MODEL_PATH});
    EXPECT_EQ(wrong.status, 1);
    // The message holds the source text of the failed condition, which is where this name comes
    // from.
    EXPECT_NE(wrong.err.find("wordcode_version"), std::string::npos) << wrong.err;
}

// wordcode_check_many over batches of generated words, some holding a NUL
// within their length and most read short of their end: the results and
// the status of wordcode_check one at a time, and nothing written on refusal.
TEST(CInterfaceCheckMany, IsCheckOneAtATime) {
    const std::vector<std::string> words = generatedWords(11, 3000, WordShape{5, 12, 50});
    std::mt19937 random(12);
    // A real verdict is 0 or 1, so a 7 left in fits or exact shows a result that was never
    // written.
    constexpr wordcode_check_result kUntouched{7, 7, 7, 7.0};
    unsigned batches[2] = {0, 0};  // coded, refused
    for (std::size_t first = 0; first < words.size();) {
        // Batches hold 1 to 70 words, the last one only what is left.
        const std::size_t count = std::min<std::size_t>(1 + random() % 70, words.size() - first);
        std::vector<std::string> batch;
        for (std::size_t i = first; i < first + count; ++i) {
            batch.push_back(words[i]);
        }
        std::vector<const char*> pointers;
        std::vector<std::size_t> lengths;
        // Pointers are taken only once the batch is complete: adding a string could move the
        // others and leave earlier pointers dangling.
        for (std::string& word : batch) {
            if (!word.empty() && random() % 200 == 0) {
                word[random() % word.size()] = '\0';
            }
            pointers.push_back(word.data());
            // The length is drawn after the NUL is placed, so a NUL may lie beyond it: one at
            // index 5 goes unread with length 5 and gets the word refused with length 6.
            lengths.push_back(word.empty() ? 0 : random() % (word.size() + 1));
        }
        std::vector<wordcode_check_result> many(count, kUntouched);
        const int status =
            wordcode_check_many(nullptr, pointers.data(), lengths.data(), count, many.data());
        std::vector<wordcode_check_result> ones(count, kUntouched);
        int expectedStatus = WORDCODE_OK;
        for (std::size_t i = 0; i < count; ++i) {
            // The loop does not stop at a refusal, so every acceptable word gets its single
            // result; one refused word is enough to expect the whole batch refused.
            if (wordcode_check(nullptr, pointers[i], lengths[i], &ones[i]) != WORDCODE_OK) {
                expectedStatus = WORDCODE_ERROR_ARGUMENT;
            }
        }
        ASSERT_EQ(status, expectedStatus);
        ++batches[status == WORDCODE_OK ? 0 : 1];
        for (std::size_t i = 0; i < count; ++i) {
            // After a refusal even the words that pass alone must have kept their markers.
            const wordcode_check_result& expected = status == WORDCODE_OK ? ones[i] : kUntouched;
            EXPECT_EQ(many[i].code, expected.code) << shown(batch[i]);
            EXPECT_EQ(many[i].fits, expected.fits) << shown(batch[i]);
            EXPECT_EQ(many[i].exact, expected.exact) << shown(batch[i]);
            EXPECT_EQ(many[i].bits, expected.bits) << shown(batch[i]);
        }
        first += count;
    }
    // Guards against a test that covers one outcome only. At about 35 words a batch, 3000 words
    // make some 85 batches to share between the two.
    EXPECT_GT(batches[0], 20u);
    EXPECT_GT(batches[1], 5u);
}

// googletest allows only letters, digits and underscores in these names, so a path cannot serve.
// Names must also differ, which leaves room for one program with "shared" in its path and one
// without.
INSTANTIATE_TEST_SUITE_P(Libraries, CInterfaceTest, testing::ValuesIn(cInterfacePrograms()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return param.param.find("shared") != std::string::npos
                                        ? std::string("Shared")
                                        : std::string("Static");
                         });

}  // namespace
}  // namespace wordcode
