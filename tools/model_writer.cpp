#include "model_writer.h"

#include <cstdio>

#include "alphabet.h"
#include "model_layout.h"

namespace wordcode::tools {

namespace {

std::string rowComment(unsigned row) {
    const char symbol = symbolAt(row);
    if (symbol == ' ') {
        return "space";
    }
    return std::string("'") + symbol + "'";
}

std::string entryText(const ModelEntry& entry) {
    char text[32];
    // Symbols are printed as character literals; the alphabet holds no quote or backslash.
    std::snprintf(text, sizeof text, "{'%c', %5u}", static_cast<char>(entry.symbol),
                  static_cast<unsigned>(entry.weight));
    return text;
}

// A path as a string literal. Control bytes and bytes past ASCII are written
// as three-digit octal escapes, which never take in a digit that follows, so
// the file stays plain ASCII and the string holds exactly the path's bytes;
// an escaped question mark can never start a trigraph.
std::string stringLiteral(const std::string& bytes) {
    std::string literal = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
            literal += escape;
        } else {
            literal += c;
        }
    }
    return literal + '"';
}

}  // namespace

void fillNoDataTable(ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        const RowLayout& layout = kRowLayouts[r];
        table[r][0] = ModelEntry{static_cast<std::uint8_t>(' '), layout.spaceWeight};
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            const auto symbol = static_cast<std::uint8_t>(layout.order[j - 1]);
            // Entry j is one of the 42 - j symbols still to come.
            const auto uniform = static_cast<std::uint16_t>(kWeightOne / (kSymbolCount - j));
            const std::uint16_t weight = r == 0 ? kSpaceRowWeights[j] : uniform;
            table[r][j] = ModelEntry{symbol, weight};
        }
    }
}

std::string renderContextModel(const ModelTable& table, const std::vector<std::string>& headerLines,
                               const std::vector<std::string>& trainedOn) {
    std::string text = "// Generated file: do not edit by hand.\n";
    for (const std::string& line : headerLines) {
        text += line.empty() ? "//\n" : "// " + line + "\n";
    }
    char fingerprint[32];
    std::snprintf(fingerprint, sizeof fingerprint, "// Fingerprint: %08X\n",
                  static_cast<unsigned>(modelFingerprint(table)));
    text += fingerprint;
    text +=
        "#include \"word_coder.h\"\n"
        "\n"
        "namespace wordcode {\n"
        "\n"
        "// clang-format off\n"
        "extern const char* const kContextModelTrainedOn[] = {";
    for (const std::string& path : trainedOn) {
        text += stringLiteral(path);
        text += ", ";
    }
    text +=
        "nullptr};\n"
        "\n"
        "const ModelEntry kContextModel[kSymbolCount][kSymbolCount] = {\n";
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        text += "    {  // row ";
        text += std::to_string(r);
        text += ": after ";
        text += rowComment(r);
        text += '\n';
        for (unsigned j = 0; j < kSymbolCount; j += 6) {
            text += "       ";
            for (unsigned k = j; k < j + 6 && k < kSymbolCount; ++k) {
                text += ' ';
                text += entryText(table[r][k]);
                text += ',';
            }
            text += "\n";
        }
        text += "    },\n";
    }
    text +=
        "};\n"
        "// clang-format on\n"
        "\n"
        "}  // namespace wordcode\n";
    return text;
}

}  // namespace wordcode::tools
