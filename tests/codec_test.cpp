// wordcode::Codec against the definition and wordcode itself: codes at
// compile time equal run-time codes, batches equal items one at a time, a
// word ends at its first NUL, and collisions groups as wordcode does.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "coder_test_support.h"
#include "fruit_model.hpp"
#include "program_runner.h"
#include "word_analysis.h"
#include "wordcode.hpp"

namespace wordcode {
namespace {

using namespace std::string_view_literals;

// Position i here is position i in kBuiltInCodes and kFruitCodes, and both take their length from
// kWords.size(), so a word can be added without touching them. The words include the empty one,
// one of spaces alone and one with bytes outside the alphabet. None holds a NUL, so c_str() in the
// run-time test passes each one whole.
constexpr std::array kWords = {
    "apple"sv, "Zeus"sv, ""sv,   "communication"sv, "C++"sv,
    "a b"sv,   "#1$"sv,  "x"sv,  "banana!"sv,       "\xC3\xA9t\xC3\xA9"sv,
    "jump"sv,  "run"sv,  "   "sv};

// Every code computed by the compiler: a constexpr array forces it.
template <std::size_t... I>
constexpr std::array<std::uint32_t, sizeof...(I)> builtInCodes(std::index_sequence<I...>) {
    // The pack expands in index order, to {codeOf(kWords[0]), codeOf(kWords[1]), ...}, which keeps
    // codes and words in step. If codeOf stopped being usable in a constant expression for one of
    // these words, the build would fail rather than a test.
    return {codeOf(kWords[I])...};
}
template <std::size_t... I>
constexpr std::array<std::uint32_t, sizeof...(I)> fruitCodes(std::index_sequence<I...>) {
    // This overload takes the bare table, so no Model has to exist at compile time.
    return {codeOf(fruit::kModel, kWords[I])...};
}
constexpr auto kBuiltInCodes = builtInCodes(std::make_index_sequence<kWords.size()>());
constexpr auto kFruitCodes = fruitCodes(std::make_index_sequence<kWords.size()>());

// The words wordcode check calls exact, refused at compile time otherwise.
constexpr std::array kExactCodes = {exactCode("jump"), exactCode("Zeus"), exactCode("a b"),
                                    exactCode(fruit::kModel, "banana")};

// Eight upper-case hex digits with leading zeros, as wordcode prints a code: 0x40000 gives
// "00040000". The ninth byte of the buffer is for the NUL.
std::string codeText(std::uint32_t code) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
    return text;
}

// Wraps the same table that kFruitCodes was computed from, so a difference between a compile-time
// code and this model's code cannot come from the table.
Model fruitModel() {
    return *Model::fromTable(fruit::kModel, {});
}

// The compile-time code is the fixed point: the coder and the codec are each compared with it,
// first with the built-in table and then with the fruit one.
TEST(CompileTimeCodes, EqualTheCodesOfTheCoderAndTheCodecAtRunTime) {
    const WordCoder coder;
    const Codec builtIn;
    const Codec fruit(fruitModel());
    for (std::size_t i = 0; i < kWords.size(); ++i) {
        // A string_view promises no NUL after its last byte, and the coder takes a C string, so
        // the word is copied first.
        const std::string word(kWords[i]);
        EXPECT_EQ(kBuiltInCodes[i], coder.encode(word.c_str())) << word;
        EXPECT_EQ(kBuiltInCodes[i], builtIn.encode(word)) << word;
        // encode takes no table, so the coder's fruit code comes from encodeWalk, which is given
        // one.
        EXPECT_EQ(kFruitCodes[i], coder.encodeWalk(word.c_str(), fruit::kModel).code) << word;
        EXPECT_EQ(kFruitCodes[i], fruit.encode(word)) << word;
    }
}

TEST(CompileTimeCodes, ExactCodesAreTheCodesOfExactWords) {
    const Codec builtIn;
    const Codec fruit(fruitModel());
    // Must keep the order of the initialisers of kExactCodes: three words under the built-in
    // table, then "banana" under the fruit table.
    const std::array<std::uint32_t, 4> expected = {builtIn.encode("jump"), builtIn.encode("Zeus"),
                                                   builtIn.encode("a b"), fruit.encode("banana")};
    EXPECT_EQ(kExactCodes, expected);
    EXPECT_TRUE(builtIn.exact("jump") && builtIn.exact("a b") && fruit.exact("banana"));
    EXPECT_EQ("jump"_wc, builtIn.encode("jump"));
    // The literal's code is a constant expression, fit for a case label.
    switch (builtIn.encode("Zeus")) {
        // The label is written in lower case while the switch is on "Zeus". Case does not change a
        // code, so this label is the one taken.
        case "zeus"_wc: break;
        default: ADD_FAILURE() << "\"Zeus\" is not \"zeus\"_wc";
    }
}

// Codes the constexpr walk finds for words that fit, that do not, and of
// bytes outside the alphabet, equal the definition's over every kind of table.
TEST(CompileTimeCodes, TheConstexprWalkIsTheDefinitionOverAnyTable) {
    const WordCoder coder;
    const std::vector<std::string> words = generatedWords(22, 3000, WordShape{4, 12, 50});
    for (const TableCase& tableCase : tableCases()) {
        // c_str() ends the word at its first NUL and codeOf does the same, so both sides read the
        // same bytes of it. ASSERT stops at the first difference, which keeps a broken table from
        // printing thousands of failures.
        for (const std::string& word : words) {
            ASSERT_EQ(codeOf(tableCase.table.entries, word),
                      coder.encodeWalk(word.c_str(), tableCase.table.entries).code)
                << tableCase.name << ": " << shown(word);
        }
    }
}

// What the coder, the analysis and wordcode say of each word.
TEST(Codec, AgreesWithTheDefinitionOnGeneratedWords) {
    const WordCoder coder;
    const WordAnalyser analyser(coder, kContextModel);
    const Codec codec;
    for (const std::string& word : generatedWords(7, 5000, WordShape{4, 12, 100})) {
        const WordAnalysis analysis = analyser.analyse(word, false);
        const Check check = codec.check(word);
        ASSERT_EQ(codec.encode(word), coder.encode(word.c_str())) << shown(word);
        ASSERT_EQ(check.code, analysis.code) << shown(word);
        ASSERT_EQ(check.fits, analysis.fits) << shown(word);
        ASSERT_EQ(codec.fits(word), analysis.fits) << shown(word);
        ASSERT_EQ(check.exact, analysis.exact) << shown(word);
        ASSERT_EQ(codec.exact(word), analysis.exact) << shown(word);
        // Compared exactly, with no tolerance: the codec has to reach the very same double as the
        // analyser, so a change to the arithmetic of one needs the same change in the other.
        ASSERT_EQ(check.bits, analysis.bits) << shown(word);
        // The analysis keeps the padding at the end of the decoded text and Check drops it. Hence
        // it is stripped here and left in place for decodePadded below.
        ASSERT_EQ(check.decoded, withoutPadding(analysis.decoded)) << shown(word);
        ASSERT_EQ(codec.decodePadded(check.code), analysis.decoded) << shown(word);
        // The flag needs both conditions: "..." has bytes but an empty key and is flagged, while
        // "" has an empty key too and is not.
        ASSERT_EQ(check.empty, !word.empty() && analysis.key.empty()) << shown(word);
    }
}

TEST(Codec, AgreesWithWordcodeCheckAndDecode) {
    std::vector<std::string> words;
    std::string input;
    for (const std::string& word : generatedWords(11, 400, WordShape{4, 12, 0})) {
        // A word goes to wordcode as one line. An LF inside it would make two lines of it, and a
        // CR at its end would be taken as part of the line ending, so words with either are left
        // out.
        if (word.find_first_of("\r\n") == std::string::npos) {
            words.push_back(word);
            input += word + "\n";
        }
    }
    const ProgramRun run = runProgram(WORDCODE_PATH, {"check", "--json"}, input);
    ASSERT_EQ(run.status, 1) << run.err;  // some words do not fit
    const Codec codec;
    // Start of the next unread line of the output. Lines are matched to words by order alone, one
    // line per word.
    std::size_t at = 0;
    std::vector<std::string> codes;
    for (const std::string& word : words) {
        const std::size_t end = run.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = run.out.substr(at, end - at);
        at = end + 1;
        const Check check = codec.check(word);
        // A run of fields as they stand in the JSON line, so their order and spacing matter as
        // well as their values. The decoded text is put in as it is, without JSON escapes.
        char facts[128];
        std::snprintf(facts, sizeof facts,
                      "\"code\": \"%08X\", \"fits\": %s, \"exact\": %s, \"empty\": %s, "
                      "\"decoded\": \"%s\"",
                      static_cast<unsigned>(check.code), check.fits ? "true" : "false",
                      check.exact ? "true" : "false", check.empty ? "true" : "false",
                      check.decoded.c_str());
        // A search and not a comparison, because the line may hold other fields around these.
        EXPECT_NE(line.find(facts), std::string::npos) << line << "\n" << facts;
        codes.push_back(codeText(check.code));
    }
    // The last line read must end the output, so wordcode printed nothing beyond one line per
    // word.
    EXPECT_EQ(at, run.out.size());
    // The codes collected above go back as arguments, not as input. The lambda is called on the
    // spot to build the list: "decode", then one code per word in order.
    const ProgramRun decoded = runProgram(WORDCODE_PATH, [&] {
        std::vector<std::string> arguments{"decode"};
        arguments.insert(arguments.end(), codes.begin(), codes.end());
        return arguments;
    }());
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    std::string expected;
    for (const std::string& word : words) {
        expected += codec.decode(codec.encode(word)) + "\n";
    }
    EXPECT_EQ(decoded.out, expected);
}

TEST(Codec, AWordEndsAtItsFirstNul) {
    const Codec codec;
    // The sv suffix keeps the length of the literal, 9 bytes with the NUL in the middle. Made from
    // a plain const char*, the view would end at "apple" and the test would prove nothing.
    const std::string_view word = "apple\0pie"sv;
    EXPECT_EQ(codec.encode(word), codec.encode("apple"));
    EXPECT_EQ(codeOf(word), codeOf("apple"));
    EXPECT_TRUE(codec.exact(word));
    EXPECT_TRUE(codec.fits(word));
    const Check check = codec.check(word);
    EXPECT_EQ(check.code, codec.encode("apple"));
    EXPECT_TRUE(check.exact);
    EXPECT_EQ(check.decoded, "apple");
    // A word that is nothing but a NUL is the empty word, not one without symbols.
    EXPECT_FALSE(codec.check("\0x"sv).empty);
    EXPECT_EQ(codec.encode("\0x"sv), codec.encode(""));
    const std::vector<std::string_view> views = {word, "\0x"sv};
    // Built from views, the strings keep their inner NULs, so the batch overload for strings has
    // to find the end of the word itself, like the one for views.
    const std::vector<std::string> strings(views.begin(), views.end());
    const std::vector<std::uint32_t> expected = {codec.encode("apple"), codec.encode("")};
    EXPECT_EQ(codec.encode(views), expected);
    EXPECT_EQ(codec.encode(strings), expected);
}

// The code cannot tell "..." from "", since both get the code of the empty word; the empty flag is
// what separates them. One symbol is enough to clear it, as ". a" shows.
TEST(Codec, EmptyMeansBytesButNoSymbol) {
    const Codec codec;
    EXPECT_FALSE(codec.check("").empty);
    EXPECT_TRUE(codec.check("...").empty);
    EXPECT_TRUE(codec.check("\xC3\xA9").empty);
    EXPECT_FALSE(codec.check(". a").empty);
    EXPECT_EQ(codec.check("...").code, codec.encode(""));
}

TEST(Codec, BatchesEqualItemsOneAtATime) {
    const Codec builtIn;
    const Codec fruit(fruitModel());
    const std::vector<std::string> words = generatedWords(5, 3000, WordShape{3, 10, 200});
    const std::vector<std::string_view> views(words.begin(), words.end());
    for (const Codec& codec : {builtIn, fruit}) {
        std::vector<std::uint32_t> codes;
        for (const std::string& word : words) {
            codes.push_back(codec.encode(word));
        }
        EXPECT_EQ(codec.encode(words), codes);
        EXPECT_EQ(codec.encode(views), codes);
        // One slot more than there are words, filled with a marker: if encode wrote past the
        // count, the marker would be gone.
        std::vector<std::uint32_t> into(words.size() + 1, 0xDEADBEEF);
        codec.encode(views.data(), views.size(), into.data());
        EXPECT_EQ(std::vector(into.begin(), into.end() - 1), codes);
        EXPECT_EQ(into.back(), 0xDEADBEEF);  // nothing past the count
        codec.encode(words.data(), words.size(), into.data());
        EXPECT_EQ(std::vector(into.begin(), into.end() - 1), codes);

        // From here on codes is longer than words, so comparisons of whole encoded batches have to
        // come before this point. The additions go at the end, which leaves the words' codes at
        // the front for the span checks below. Decoding must take codes that no word here
        // produced, the lowest and highest included.
        codes.push_back(0);
        codes.push_back(0xFFFFFFFF);
        const std::vector<std::uint32_t> edges =
            codesAtFirstAndPairEdges(WordCoder(), kContextModel);
        codes.insert(codes.end(), edges.begin(), edges.end());
        std::vector<std::string> texts;
        for (const std::uint32_t code : codes) {
            texts.push_back(codec.decode(code));
        }
        EXPECT_EQ(codec.decode(codes), texts);
        std::vector<std::string> decoded(codes.size());
        codec.decode(codes.data(), codes.size(), decoded.data());
        EXPECT_EQ(decoded, texts);
#if defined(__cpp_lib_span)
        std::vector<std::string> spanTexts(codes.size() + 1, "kept");
        // The output span is one longer than codes, so the input sets the count and the extra
        // "kept" must survive.
        EXPECT_EQ(codec.decode(codes, spanTexts), codes.size());
        EXPECT_EQ(std::vector(spanTexts.begin(), spanTexts.end() - 1), texts);
        EXPECT_EQ(spanTexts.back(), "kept");
        // The shorter of the two spans sets the count.
        const std::size_t half = words.size() / 2;
        // Here the output is the shorter side: with room for half the words, encode must stop
        // there and return that number.
        std::vector<std::uint32_t> spanCodes(half);
        EXPECT_EQ(codec.encode(std::span<const std::string_view>(views), spanCodes), half);
        EXPECT_EQ(spanCodes, std::vector(codes.begin(), codes.begin() + std::ptrdiff_t(half)));
        // Cleared so that the codes left by the call for views cannot pass for the result of the
        // call for strings.
        spanCodes.assign(half, 0);
        EXPECT_EQ(codec.encode(std::span<const std::string>(words), spanCodes), half);
        EXPECT_EQ(spanCodes, std::vector(codes.begin(), codes.begin() + std::ptrdiff_t(half)));
#endif
    }
}

TEST(Codec, DecodeGivesTheWholeTextAndDecodePaddedTheBuffer) {
    const Codec codec;
    const WordCoder coder;
    for (const std::uint32_t code : {0U, 0x297CC832U, 0x00040000U, 0xFFFFFFFFU, 0x307F48C2U}) {
        // The same code is decoded into two buffers of different size. The larger gives the text
        // that decode must equal once its padding is off, and the one of kDecodeCapacity gives
        // what decodePadded must return.
        char whole[kLongestTextCapacity + 1];
        coder.decode(code, whole, sizeof whole);
        char padded[kDecodeCapacity];
        coder.decode(code, padded, sizeof padded);
        EXPECT_EQ(codec.decode(code), withoutPadding(whole));
        EXPECT_EQ(codec.decodePadded(code), padded);
    }
    // Five letters and two spaces of padding, which decode would have dropped.
    EXPECT_EQ(codec.decodePadded(codec.encode("apple")), "apple  ");
}

TEST(Codec, CopiesShareTheirModelAndServeManyThreads) {
    const Codec fruit(fruitModel());
    const std::vector<std::string> words = generatedWords(9, 2000, WordShape{4, 12, 0});
    const std::vector<std::uint32_t> expected = fruit.encode(words);
    // Sized before the threads start, so the elements do not move while threads hold references to
    // them. Each thread appends to its own element, so no lock is needed.
    std::vector<std::vector<std::uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // The codec is captured by value, so each thread encodes with its own copy, while result
        // and words are captured by reference. The references stay good because the threads are
        // joined before the results are read.
        threads.emplace_back([&, copy = fruit] {
            for (const std::string& word : words) {
                result.push_back(copy.encode(word));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
    // Compares addresses: a copy must point to the same Model object, not to an equal one.
    EXPECT_EQ(&Codec(fruit).model(), &fruit.model());
    EXPECT_EQ(Codec().model().fingerprint(), Model::builtIn().fingerprint());
}

// One expected outcome of collisions. keys runs parallel to groups, so keys[i] belongs to
// groups[i] and the two need the same length.
struct CollisionCase {
    const char* name;
    CollisionOptions options;
    std::vector<std::vector<std::string>> groups;  // each group's lines
    std::vector<std::size_t> keys;                 // each group's distinct keys
};

TEST(Codec, CollisionsGroupAsWordcodeDoes) {
    const std::vector<std::string> lines = {"selector", "selectors", "Selector", "user01", "user02",
                                            "iPhone14", "iPhone15",  "apple",    "Apple.", "",
                                            "banana",   "apple",     "APPLE",    "user01"};
    // "selector", "selectors" and "Selector" are three lines but two keys, as case is not part of
    // a key. Ignoring case folds "Selector" into "selector" and "APPLE" into "apple", while
    // "Apple." stays for its full stop. By key, the apple lines are all one key, so nothing
    // collides and their group goes. Lines keep the order of their first appearance, and a line
    // alone with its code, such as "banana", is not listed.
    const std::vector<CollisionCase> cases = {
        {"distinct lines",
         {},
         {{"selector", "selectors", "Selector"},
          {"apple", "Apple.", "APPLE"},
          {"iPhone14", "iPhone15"},
          {"user01", "user02"}},
         {2, 1, 2, 2}},
        {"case ignored",
         {true, false},
         {{"selector", "selectors"},
          {"apple", "Apple."},
          {"iPhone14", "iPhone15"},
          {"user01", "user02"}},
         {2, 1, 2, 2}},
        {"by key",
         {false, true},
         {{"selector", "selectors"}, {"iPhone14", "iPhone15"}, {"user01", "user02"}},
         {2, 2, 2}},
    };
    const Codec codec;
    for (const CollisionCase& c : cases) {
        const std::vector<CollisionGroup> groups = codec.collisions(lines, c.options);
        ASSERT_EQ(groups.size(), c.groups.size()) << c.name;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].lines, c.groups[i]) << c.name;
            EXPECT_EQ(groups[i].keys, c.keys[i]) << c.name;
            EXPECT_EQ(groups[i].code, codec.encode(c.groups[i][0])) << c.name;
            // Strictly less, so the groups come in order of code and no code has two groups.
            if (i > 0) {
                EXPECT_LT(groups[i - 1].code, groups[i].code) << c.name;
            }
        }
    }
    // wordcode collisions, in each of its three choices, on the same lines.
    std::string input;
    for (const std::string& line : lines) {
        input += line + "\n";
    }
    const std::vector<std::pair<std::string, CollisionOptions>> choices = {
        {"", {}}, {"--ignore-case", {true, false}}, {"--by-key", {false, true}}};
    for (const auto& [flag, options] : choices) {
        std::vector<std::string> arguments = {"collisions", "-"};
        if (!flag.empty()) {
            // Puts the flag between the command and the "-" that stands for standard input.
            arguments.insert(arguments.begin() + 1, flag);
        }
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments, input);
        EXPECT_EQ(run.status, 1) << flag << run.err;  // codes are shared
        std::string expected;
        for (const CollisionGroup& group : codec.collisions(lines, options)) {
            expected += codeText(group.code);
            for (const std::string& line : group.lines) {
                expected += "\t" + line;
            }
            expected += "\n";
        }
        EXPECT_EQ(run.out, expected) << flag;
    }
}

// Lines of any length are kept and compared whole, and shown whole: a long
// line given twice is one line, and long lines that differ only in their
// last byte are two that share a code.
TEST(Codec, CollisionsCompareLongLinesWhole) {
    const std::string prefix(69999, 'x');
    const std::string line = prefix + "a";
    const std::string other = prefix + "b";
    const std::string upper = prefix + "A";
    const Codec codec;
    ASSERT_EQ(codec.encode(line), codec.encode(other));  // the code is spent long before the end
    ASSERT_EQ(codec.encode(line), codec.encode(upper));
    const struct {
        const char* name;
        std::vector<std::string> lines;
        CollisionOptions options;
        std::vector<std::string> group;  // none when empty
        std::size_t keys;
    } cases[] = {
        {"one line given twice", {line, line}, {}, {}, 0},
        {"lines that differ at the end", {line, other, line}, {}, {line, other}, 2},
        {"lines that differ in case at the end", {line, upper}, {}, {line, upper}, 1},
        {"the same line ignoring case", {line, upper, line}, {true, false}, {}, 0},
        {"lines that differ at the end, ignoring case",
         {upper, other},
         {true, false},
         {upper, other},
         2},
        {"one key", {upper, line}, {false, true}, {}, 0},
        {"keys that differ at the end", {upper, line, other}, {false, true}, {upper, other}, 2},
    };
    for (const auto& c : cases) {
        const std::vector<CollisionGroup> groups = codec.collisions(c.lines, c.options);
        // With no group expected there is no groups[0] to look at, so the checks below are
        // skipped.
        if (c.group.empty()) {
            EXPECT_TRUE(groups.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(groups.size(), 1U) << c.name;
        EXPECT_EQ(groups[0].code, codec.encode(line)) << c.name;
        EXPECT_TRUE(groups[0].lines == c.group) << c.name;  // whole: not printed, too long
        EXPECT_EQ(groups[0].keys, c.keys) << c.name;
    }
}

TEST(Codec, TrainsOnWordsInMemory) {
    std::vector<std::string> words;
    for (const char* word : {"banana", "cherry", "grape", "kiwi", "lemon", "mango", "papaya"}) {
        words.emplace_back(word);
    }
    tools::TrainingSettings settings;
    settings.heldOutPercent = 0;
    settings.threads = 2;
    const std::optional<Model> model = trainedModel(words, settings);
    ASSERT_TRUE(model.has_value());
    const Codec codec(*model);
    for (const std::string& word : words) {
        // The codec must give the codes that the plain walk gives over the trained table itself.
        EXPECT_EQ(codec.encode(word), WordCoder().encodeWalk(word.c_str(), model->table()).code);
    }
    std::string error;
    // Neither the empty string nor "it's" counts as a word, which leaves nothing to train on. The
    // result is then an empty optional, with the reason written through the last argument.
    EXPECT_FALSE(trainedModel({"", "it's"}, settings, &error).has_value());
    EXPECT_EQ(error, "no words");
}

}  // namespace
}  // namespace wordcode
