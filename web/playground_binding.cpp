// The playground's bridge to the coder: the page hands it words, codes and
// model files, and gets plain JavaScript values back, made by the same
// analysis that wordcode check, stats and collisions print.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bits_histogram.h"
#include "hex_code.h"
#include "key_store.h"
#include "model.h"
#include "shipped_models.h"
#include "shown_text.h"
#include "word_analysis.h"
#include "word_coder.h"

namespace {

using emscripten::val;

// As wordcode reads a line: a longer one, or one holding a NUL byte, is
// skipped and reported, never coded.
constexpr std::size_t kMaxWordBytes = 4096;
// The collision groups listed with their words; every group is counted,
// and every row is marked, however many there are.
constexpr std::size_t kListedGroups = 200;

// A share as wordcode stats prints it, so that the two agree to the digit.
std::string percentText(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(
        text, sizeof text, "%.2f",
        whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// Why a word is not coded, or nothing when it is.
const char* refusalOf(std::string_view word) {
    if (word.size() > kMaxWordBytes) {
        return "longer than 4096 bytes; skipped";
    }
    if (word.find('\0') != std::string_view::npos) {
        return "holds a NUL byte; skipped";
    }
    return nullptr;
}

// A model's identity is its whole table: a fingerprint can be forged.
bool sameTable(const wordcode::Model& a, const wordcode::Model& b) {
    // Packed entries, no padding: equal bytes are equal tables.
    return std::memcmp(a.table(), b.table(), sizeof(wordcode::ContextTable)) == 0;
}

// 8 hexadecimal digits, either case, as a fingerprint is written.
bool isFingerprintText(const std::string& text) {
    return text.size() == 8 &&
           text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

val rowOf(const wordcode::WordAnalysis& analysis) {
    val row = val::object();
    row.set("code", wordcode::codeText(analysis.code));
    row.set("fits", analysis.fits);
    row.set("exact", analysis.exact);
    row.set("empty", analysis.empty);
    row.set("verdict", std::string(wordcode::verdictOf(analysis)));
    row.set("decoded", std::string(wordcode::withoutPadding(analysis.decoded)));
    row.set("tenths", static_cast<double>(wordcode::shownTenths(analysis)));
    val symbols = val::array();
    unsigned index = 0;
    for (const wordcode::SymbolCost& cost : analysis.symbols) {
        val symbol = val::object();
        symbol.set("symbol", std::string(1, static_cast<char>(cost.symbol)));
        symbol.set("bits", cost.bits);
        symbol.set("total", cost.totalBits);
        symbol.set("coded", cost.coded);
        symbol.set("padding", cost.padding);
        symbols.set(index++, symbol);
    }
    row.set("symbols", symbols);
    return row;
}

class Playground {
public:
    Playground() {
        coder_.init();
        for (const wordcode::playground::ShippedModel& file :
             wordcode::playground::shippedModels()) {
            wordcode::ModelFileResult result =
                wordcode::parseModelFile(std::string_view(file.text, file.length), file.name);
            // One that is not sound is left out, and fails the browser test,
            // which opens every shipped model by its name.
            if (result.model) {
                shipped_.push_back(Shipped{file.name, std::move(*result.model)});
            }
        }
        useBuiltIn();
    }

    // How an address names the model in use: a shipped model's name when
    // its table is one's (the built-in table ships too), else its fingerprint.
    std::string addressName() const {
        for (const Shipped& shipped : shipped_) {
            if (sameTable(shipped.model, model())) {
                return shipped.name;
            }
        }
        return fingerprint();
    }

    bool usesBuiltIn() const { return sameTable(model(), wordcode::Model::builtIn()); }

    // Codes with the model an address names, when the page has it: a shipped
    // model by its name or fingerprint (the built-in table as the built-in
    // model), or the model in use by its fingerprint; a fingerprint means a
    // shipped model before a loaded one, which may bear a forged one.
    // Otherwise false, and nothing changes.
    bool useNamed(const std::string& name) {
        const bool byFingerprint = isFingerprintText(name);
        for (const Shipped& shipped : shipped_) {
            if (name == shipped.name ||
                (byFingerprint && fingerprintMatches(name, shipped.model.fingerprint()))) {
                if (sameTable(shipped.model, wordcode::Model::builtIn())) {
                    loaded_.reset();
                } else {
                    loaded_ = shipped.model;
                }
                restart();
                return true;
            }
        }
        if (byFingerprint && fingerprintMatches(name, model().fingerprint())) {
            restart();
            return true;
        }
        return false;
    }

    std::string builtInFingerprint() const {
        return wordcode::fingerprintText(wordcode::Model::builtIn().fingerprint());
    }

    std::string fingerprint() const { return wordcode::fingerprintText(model().fingerprint()); }

    // Codes with the model of a model file's text, named source in the
    // loader's messages. Gives "" when it is sound; otherwise the loader's
    // message, and the model in use and the list so far stay as they were.
    std::string loadModel(const std::string& text, const std::string& source) {
        wordcode::ModelFileResult result = wordcode::parseModelFile(text, source);
        if (!result.model) {
            // Named as wordcode names it: a name that is not plain is quoted.
            return wordcode::shownPlace(result.error.source, result.error.line) + ": " +
                   wordcode::printableMessage(result.error.reason);
        }
        loaded_ = std::move(result.model);
        restart();
        return "";
    }

    void useBuiltIn() {
        loaded_.reset();
        restart();
    }

    // Forgets the list so far; the words added next make a new one, whose
    // collision groups are of distinct "lines", lines ignoring case
    // ("ignore-case") or "keys", as wordcode collisions, --ignore-case and
    // --by-key find them.
    void startList(const std::string& sameness) {
        totals_ = Totals{};
        sameness_ = sameness == "keys"          ? wordcode::Sameness::key
                    : sameness == "ignore-case" ? wordcode::Sameness::lineIgnoringCase
                                                : wordcode::Sameness::line;
        items_ = std::make_unique<wordcode::KeyStore>(coder_, sameness_);
        sharedCodes_.clear();
    }

    // Adds words (joined by '\n'; none of them empty) to the list, and
    // gives, for the first `rows` of them, what a table row shows, or for a
    // word that is not coded the reason. Words past those only count.
    val addWords(const std::string& joined, unsigned rows) {
        val shown = val::array();
        if (joined.empty()) {
            return shown;
        }
        unsigned index = 0;
        std::size_t start = 0;
        while (start <= joined.size()) {
            std::size_t end = joined.find('\n', start);
            if (end == std::string::npos) {
                end = joined.size();
            }
            const std::string_view word(joined.data() + start, end - start);
            start = end + 1;
            const bool detailed = index < rows;
            if (const char* refusal = refusalOf(word)) {
                ++totals_.skipped;
                if (detailed) {
                    val row = val::object();
                    row.set("refused", std::string(refusal));
                    shown.set(index, row);
                }
            } else {
                const wordcode::WordAnalysis analysis = analyser_->analyse(word, detailed);
                add(word, analysis);
                if (detailed) {
                    shown.set(index, rowOf(analysis));
                }
            }
            ++index;
        }
        return shown;
    }

    // The figures of the list so far, with its collision groups, which are
    // found here: call it once the whole list is in.
    val summary() {
        sharedCodes_.clear();
        val groups = val::array();
        unsigned listed = 0;
        const wordcode::CollisionCounts counts =
            items_->collisions([&](const wordcode::SharedCode& found) {
                sharedCodes_.insert(found.code);
                if (listed < kListedGroups) {
                    val group = val::object();
                    group.set("code", wordcode::codeText(found.code));
                    val spellings = val::array();
                    for (std::size_t i = 0; i < found.spellings.size(); ++i) {
                        spellings.set(i, std::string(found.spellings[i]));
                    }
                    // As wordcode collisions --json names them.
                    if (sameness_ == wordcode::Sameness::key) {
                        group.set("words", spellings);
                    } else {
                        group.set("lines", spellings);
                        group.set("keys", static_cast<double>(found.keys));
                    }
                    groups.set(listed++, group);
                }
            });
        val figures = val::object();
        figures.set("words", static_cast<double>(totals_.words));
        figures.set("fit", static_cast<double>(totals_.fit));
        figures.set("exact", static_cast<double>(totals_.exact));
        figures.set("fitPercent", percentText(totals_.fit, totals_.words));
        figures.set("exactPercent", percentText(totals_.exact, totals_.words));
        figures.set("skipped", static_cast<double>(totals_.skipped));
        figures.set("collisionGroups", static_cast<double>(counts.groups));
        figures.set("collidingLines", static_cast<double>(counts.collidingItems));
        figures.set("emptyKeys", static_cast<double>(totals_.emptyKeys));
        figures.set("groups", groups);
        val histogram = val::array();
        for (std::size_t b = 0; b <= wordcode::kHistogramBuckets; ++b) {
            val bucket = val::object();
            bucket.set("fromBits", static_cast<double>(b * wordcode::kHistogramBucketBits));
            bucket.set("words", static_cast<double>(totals_.buckets[b]));
            histogram.set(b, bucket);
        }
        figures.set("histogram", histogram);
        figures.set("markBucket", static_cast<double>(wordcode::kHistogramMarkBucket));
        return figures;
    }

    // Whether two or more items of the list share this code (after summary).
    bool isShared(std::uint32_t code) const { return sharedCodes_.count(code) != 0; }

    // The text a code decodes to, padding removed, as wordcode decode prints it.
    std::string decode(std::uint32_t code) const {
        char text[wordcode::kLongestTextCapacity + 1];
        coder_.decode(code, text, sizeof text, model().table());
        return std::string(wordcode::withoutPadding(text));
    }

private:
    struct Shipped {
        std::string name;
        wordcode::Model model;
    };

    // A fingerprint's text, either case, is this fingerprint.
    static bool fingerprintMatches(std::string text, std::uint32_t fingerprint) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text == wordcode::fingerprintText(fingerprint);
    }

    struct Totals {
        std::size_t words = 0;
        std::size_t fit = 0;
        std::size_t exact = 0;
        std::size_t skipped = 0;
        std::size_t emptyKeys = 0;
        std::size_t buckets[wordcode::kHistogramBuckets + 1] = {};
    };

    const wordcode::Model& model() const { return loaded_ ? *loaded_ : wordcode::Model::builtIn(); }

    void restart() {
        analyser_ = std::make_unique<wordcode::WordAnalyser>(coder_, model().table());
        startList("lines");
    }

    void add(std::string_view word, const wordcode::WordAnalysis& analysis) {
        ++totals_.words;
        totals_.fit += analysis.fits ? 1U : 0U;
        totals_.exact += analysis.exact ? 1U : 0U;
        totals_.emptyKeys += analysis.empty ? 1U : 0U;
        ++totals_.buckets[wordcode::histogramBucketOf(analysis.bits)];
        items_->add(word, analysis.key, analysis.code);
    }

    wordcode::WordCoder coder_;
    std::vector<Shipped> shipped_;
    std::optional<wordcode::Model> loaded_;  // none: the built-in model
    std::unique_ptr<wordcode::WordAnalyser> analyser_;
    wordcode::Sameness sameness_ = wordcode::Sameness::line;
    std::unique_ptr<wordcode::KeyStore> items_;
    Totals totals_;
    std::unordered_set<std::uint32_t> sharedCodes_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(wordcode_playground) {
    emscripten::class_<Playground>("Playground")
        .constructor<>()
        .function("builtInFingerprint", &Playground::builtInFingerprint)
        .function("fingerprint", &Playground::fingerprint)
        .function("loadModel", &Playground::loadModel)
        .function("useBuiltIn", &Playground::useBuiltIn)
        .function("addressName", &Playground::addressName)
        .function("usesBuiltIn", &Playground::usesBuiltIn)
        .function("useNamed", &Playground::useNamed)
        .function("startList", &Playground::startList)
        .function("addWords", &Playground::addWords)
        .function("summary", &Playground::summary)
        .function("isShared", &Playground::isShared)
        .function("decode", &Playground::decode);
}
