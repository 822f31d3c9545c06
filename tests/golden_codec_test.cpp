// The C++ library against the golden tables: Codec one at a time and in
// batches, and the batch coder in batches of several sizes, on each
// shipped model file and on the built-in model.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "golden_tables.h"
#include "shown_text.h"
#include "wordcode.hpp"

namespace {

// Collects the library's results for a whole table into vectors in row order, then compares them
// by position through ModelCheck. checkCodec does this for the single and the vector overloads of
// Codec, and checkBatchCoder for BatchCoder at each size in kBatchSizes. main runs both on every
// model file that loads and again on the built-in model where the table is marked for it. All
// findings go to one Mismatches object, whose finish gives the exit status.
constexpr unsigned kTextCapacity = 257;  // no text is longer than 255
constexpr std::size_t kBatchSizes[] = {1, 3, 64, 1000, 100000};

// Drops trailing spaces only, so "ab  " becomes "ab", inner spaces stay, and a text of nothing but
// spaces becomes empty.
std::string withoutPadding(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    return std::string(text, length);
}

class ModelCheck {
public:
    ModelCheck(const golden::ModelTables& tables, std::string coder, golden::Mismatches& mismatches)
        : tables_(tables), coder_(std::move(coder)), mismatches_(mismatches) {}

    // Entry i belongs to row i of the table, so actual needs at least as many entries as there are
    // rows; the size is not checked here. The same holds for texts.
    void codes(const std::vector<std::uint32_t>& actual) {
        for (std::size_t i = 0; i < tables_.codes.size(); ++i) {
            const golden::CodeRow& row = tables_.codes[i];
            if (actual[i] != row.code) {
                mismatches_.add(tables_.name + ".codes", row.line, coder_, row.shownWord,
                                golden::hexCode(row.code), golden::hexCode(actual[i]));
            }
        }
        mismatches_.countChecked(actual.size());
    }

    void texts(const std::vector<std::string>& actual) {
        for (std::size_t i = 0; i < tables_.texts.size(); ++i) {
            const golden::TextRow& row = tables_.texts[i];
            // Compares the unescaped text; the escaped forms are only for the report.
            if (actual[i] != row.text) {
                mismatches_.add(tables_.name + ".texts", row.line, coder_,
                                golden::hexCode(row.code), golden::quoted(row.shownText),
                                golden::quoted(wordcode::escapedLine(actual[i])));
            }
        }
        mismatches_.countChecked(actual.size());
    }

private:
    const golden::ModelTables& tables_;
    std::string coder_;
    golden::Mismatches& mismatches_;
};

std::vector<std::string> wordsOf(const golden::ModelTables& tables) {
    std::vector<std::string> words;
    for (const golden::CodeRow& row : tables.codes) {
        words.push_back(row.word);
    }
    return words;
}

std::vector<std::uint32_t> codesOf(const golden::ModelTables& tables) {
    std::vector<std::uint32_t> codes;
    for (const golden::TextRow& row : tables.texts) {
        codes.push_back(row.code);
    }
    return codes;
}

void checkCodec(const golden::ModelTables& tables, const wordcode::Codec& codec,
                const std::string& name, golden::Mismatches& mismatches) {
    const std::vector<std::string> words = wordsOf(tables);
    const std::vector<std::uint32_t> codes = codesOf(tables);
    std::vector<std::uint32_t> oneByOne;
    for (const std::string& word : words) {
        oneByOne.push_back(codec.encode(word));
    }
    ModelCheck(tables, name + "::encode(word)", mismatches).codes(oneByOne);
    // The vector overload gets the same words in the same order, so a fault confined to one path
    // shows under its own name.
    ModelCheck(tables, name + "::encode(words)", mismatches).codes(codec.encode(words));
    std::vector<std::string> texts;
    for (const std::uint32_t code : codes) {
        texts.push_back(codec.decode(code));
    }
    ModelCheck(tables, name + "::decode(code)", mismatches).texts(texts);
    ModelCheck(tables, name + "::decode(codes)", mismatches).texts(codec.decode(codes));
}

void checkBatchCoder(const golden::ModelTables& tables, const wordcode::ContextTable& table,
                     const std::string& name, golden::Mismatches& mismatches) {
    const wordcode::BatchCoder batch(table);
    const std::vector<std::string> words = wordsOf(tables);
    const std::vector<std::uint32_t> codes = codesOf(tables);
    // These point into the strings of words, which must stay alive and unchanged while the batches
    // run.
    std::vector<const char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    for (const std::size_t size : kBatchSizes) {
        const std::string coder = name + " in batches of " + std::to_string(size);
        // Made anew for each size, so results left from an earlier size cannot hide a missing one.
        std::vector<std::uint32_t> encoded(words.size());
        for (std::size_t first = 0; first < words.size(); first += size) {
            // The last batch may be smaller: 2500 words at size 1000 go as 1000, 1000 and 500, and
            // a size above the word count gives a single batch.
            const std::size_t count = std::min(size, words.size() - first);
            batch.encode(pointers.data() + first, count, encoded.data() + first);
        }
        ModelCheck(tables, coder, mismatches).codes(encoded);
        std::vector<char> buffer(codes.size() * kTextCapacity);
        for (std::size_t first = 0; first < codes.size(); first += size) {
            const std::size_t count = std::min(size, codes.size() - first);
            // Each code owns a slot of kTextCapacity characters, so a batch that starts at code 3
            // writes from character 771. The loop below reads the slots back with the same stride.
            batch.decode(codes.data() + first, count, buffer.data() + first * kTextCapacity,
                         kTextCapacity);
        }
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            texts.push_back(withoutPadding(buffer.data() + i * kTextCapacity));
        }
        ModelCheck(tables, coder, mismatches).texts(texts);
    }
}

}  // namespace

int main() {
    golden::Mismatches mismatches("golden_codec");
    for (const golden::ModelTables& tables : golden::readAllTables()) {
        const wordcode::ModelFileResult loaded = wordcode::loadModelFile(tables.modelPath);
        if (!loaded.model) {
            mismatches.fault(loaded.error.message());
            // Also skips the built-in checks for this table, but the remaining tables are still
            // tested.
            continue;
        }
        checkCodec(tables, wordcode::Codec(*loaded.model), "Codec", mismatches);
        checkBatchCoder(tables, loaded.model->table(), "BatchCoder", mismatches);
        if (tables.builtIn) {
            checkCodec(tables, wordcode::Codec(), "Codec() (built-in)", mismatches);
            checkBatchCoder(tables, wordcode::kContextModel, "BatchCoder() (built-in)", mismatches);
        }
    }
    return mismatches.finish();
}
