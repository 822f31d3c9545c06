// wordcode against the golden tables: encode, encode --pairs and decode,
// fed every word and code of a table on standard input, with --model for
// each shipped model file and without it for the built-in model.
#include <cstdio>
#include <string>
#include <vector>

#include "golden_tables.h"
#include "program_runner.h"
#include "shown_text.h"

namespace {

// Builds one input text from a whole table, runs the program once for each set of options, and
// compares its output with the expected lines by position. checkEncode and checkDecode prepare
// parallel vectors of line numbers, item names and expected lines, and Run::compare starts the
// program, splits its output here and reports differences. Index i must mean the same row in all
// of those vectors. One Mismatches object, created in main, collects the findings and gives the
// exit status.
std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            // The added marker makes the line differ from the expected one, so a missing final
            // newline shows up as a mismatch.
            lines.push_back(output.substr(start) + " (no line end)");
            break;
        }
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One wordcode run: its output line by line against the lines expected.
class Run {
public:
    Run(const golden::ModelTables& tables, std::vector<std::string> arguments,
        golden::Mismatches& mismatches)
        : tables_(tables), arguments_(std::move(arguments)), mismatches_(mismatches) {
        // Reads the member, since the parameter of nearly the same name has been moved from.
        for (const std::string& argument : arguments_) {
            shown_ += " " + argument;
        }
    }

    // Each output line against expected[i], in the table file at lines[i].
    void compare(const std::string& file, const std::string& input,
                 const std::vector<std::size_t>& lines, const std::vector<std::string>& items,
                 const std::vector<std::string>& expected) {
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments_, input);
        if (run.status != 0) {
            mismatches_.fault(tables_.name + ": wordcode" + shown_ + " exited with " +
                              std::to_string(run.status) + ": " + run.err);
        }
        const std::vector<std::string> actual = linesOf(run.out);
        if (actual.size() != expected.size()) {
            mismatches_.fault(tables_.name + ": wordcode" + shown_ + " wrote " +
                              std::to_string(actual.size()) + " lines for " +
                              std::to_string(expected.size()));
        }
        // The two counts may differ, so only positions present in both are compared; the
        // difference itself was recorded above.
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
            if (actual[i] != expected[i]) {
                mismatches_.add(file, lines[i], "wordcode" + shown_, items[i],
                                golden::quoted(wordcode::escapedLine(expected[i])),
                                golden::quoted(wordcode::escapedLine(actual[i])));
            }
        }
        // Counts the expected lines, including those the program never wrote.
        mismatches_.countChecked(expected.size());
    }

private:
    // Held by reference, as is mismatches_, so both must outlive the Run. Here each Run is a
    // temporary that ends with its statement.
    const golden::ModelTables& tables_;
    std::vector<std::string> arguments_;
    std::string shown_;
    golden::Mismatches& mismatches_;
};

void checkEncode(const golden::ModelTables& tables, const std::vector<std::string>& modelOption,
                 golden::Mismatches& mismatches) {
    std::string input;
    std::vector<std::size_t> lines;
    std::vector<std::string> items;
    std::vector<std::string> codes;
    std::vector<std::string> pairs;
    for (const golden::CodeRow& row : tables.codes) {
        // The program gets the raw word, while reports name the row by its shown form.
        input += row.word + "\n";
        lines.push_back(row.line);
        items.push_back(row.shownWord);
        codes.push_back(golden::hexCode(row.code));
        // With --pairs the expected line holds the word in its shown, escaped form, then a tab and
        // the code.
        pairs.push_back(row.shownWord + "\t" + golden::hexCode(row.code));
    }
    std::vector<std::string> encode = {"encode"};
    encode.insert(encode.end(), modelOption.begin(), modelOption.end());
    Run(tables, encode, mismatches).compare(tables.name + ".codes", input, lines, items, codes);
    // The first Run took its own copy of the arguments, so the vector can be extended for the
    // second.
    encode.push_back("--pairs");
    Run(tables, encode, mismatches).compare(tables.name + ".codes", input, lines, items, pairs);
}

void checkDecode(const golden::ModelTables& tables, const std::vector<std::string>& modelOption,
                 golden::Mismatches& mismatches) {
    std::string input;
    std::vector<std::size_t> lines;
    std::vector<std::string> items;
    std::vector<std::string> texts;
    for (const golden::TextRow& row : tables.texts) {
        input += golden::hexCode(row.code) + "\n";
        lines.push_back(row.line);
        items.push_back(golden::hexCode(row.code));
        texts.push_back(row.text);
    }
    std::vector<std::string> decode = {"decode"};
    decode.insert(decode.end(), modelOption.begin(), modelOption.end());
    Run(tables, decode, mismatches).compare(tables.name + ".texts", input, lines, items, texts);
}

}  // namespace

int main() {
    golden::Mismatches mismatches("golden_cli");
    for (const golden::ModelTables& tables : golden::readAllTables()) {
        const std::vector<std::string> withFile = {"--model", tables.modelPath};
        checkEncode(tables, withFile, mismatches);
        checkDecode(tables, withFile, mismatches);
        if (tables.builtIn) {
            // An empty option list leaves out --model, so the same table now tests the built-in
            // model.
            checkEncode(tables, {}, mismatches);
            checkDecode(tables, {}, mismatches);
        }
    }
    return mismatches.finish();
}
