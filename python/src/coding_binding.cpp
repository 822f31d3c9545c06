// The coding functions: one word or code at a time through the definition
// and the word analysis, many at a time through the batch coder, which
// gives the same codes and texts.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch_items.h"
#include "bindings.h"
#include "code_items.h"
#include "hex_code.h"
#include "key_store.h"
#include "python_model.h"
#include "word_items.h"
#include "word_list.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

// Room for the whole text of any code, as wordcode decode shows it.
constexpr unsigned kTextCapacity = kLongestTextCapacity + 1;
// Codes decoded a block at a time, so that the texts take bounded memory.
constexpr std::size_t kDecodeBlock = 4096;
// Words coded, at most, between two looks for a Ctrl-C.
constexpr std::size_t kEncodeBlock = std::size_t{1} << 20;
// Words checked, at most, between two: the analysis takes far longer a word.
constexpr std::size_t kCheckBlock = std::size_t{1} << 16;

py::str shownText(const char* text, bool keepPadding) {
    std::string_view shown(text);
    if (!keepPadding) {
        shown = withoutPadding(shown);
    }
    return {shown.data(), shown.size()};  // symbol characters only: ASCII
}

std::uint32_t encodeWord(const py::handle& word, const py::handle& model) {
    const PythonModel& chosenModel = chosen(model);
    return chosenModel.coder().encodeWalk(wordBytes(word).data(), chosenModel.model().table()).code;
}

// None for NaN, the float that stands for no code.
py::object decodeCode(const py::handle& code, const py::handle& keepPadding,
                      const py::handle& model) {
    const PythonModel& chosenModel = chosen(model);
    const std::optional<std::uint32_t> value = codeOf(code);
    const bool keep = flagOf(keepPadding, "keep_padding");
    if (!value) {
        return py::none();
    }
    char text[kTextCapacity];
    chosenModel.coder().decode(*value, text, kTextCapacity, chosenModel.model().table());
    return shownText(text, keep);
}

WordAnalysis analysed(const py::handle& word, const py::handle& model) {
    return chosen(model).analyser().analyse(wordBytes(word), false);
}

// The fields of wordcode check --json, with the word as it was given.
py::dict checkWord(const py::handle& word, const py::handle& model) {
    const WordAnalysis analysis = analysed(word, model);
    py::dict result;
    result["word"] = word;
    result["code"] = codeText(analysis.code);
    result["fits"] = analysis.fits;
    result["exact"] = analysis.exact;
    result["empty"] = analysis.empty;
    result["decoded"] = shownText(analysis.decoded.c_str(), false);
    result["bits"] = static_cast<double>(shownTenths(analysis)) / 10.0;
    return result;
}

// An array of the words' shape (one axis for words that came as no array).
template <typename Item>
py::array_t<Item> arrayFor(const WordItems& items) {
    const std::vector<py::ssize_t> shape =
        items.fromArray() ? items.shape()
                          : std::vector<py::ssize_t>{static_cast<py::ssize_t>(items.size())};
    return py::array_t<Item>(shape);
}

py::array_t<std::uint32_t> encodeMany(const py::handle& words, const py::handle& model) {
    const WordItems items(words);
    auto codes = arrayFor<std::uint32_t>(items);
    const BatchCoder& batch = chosen(model).batch();
    std::uint32_t* out = codes.mutable_data();
    for (std::size_t first = 0; first < items.size(); first += kEncodeBlock) {
        const std::size_t count = std::min(kEncodeBlock, items.size() - first);
        withoutLock(count, [&] { batch.encode(items.pointers() + first, count, out + first); });
        stopOnSignal();
    }
    return codes;
}

// check's fields but the word and the text, an array each: the codes from
// the batch coder, the rest from the word analysis, as check gives them.
py::dict checkMany(const py::handle& words, const py::handle& model) {
    const WordItems items(words);
    const PythonModel& chosenModel = chosen(model);
    auto codes = arrayFor<std::uint32_t>(items);
    auto fits = arrayFor<bool>(items);
    auto exact = arrayFor<bool>(items);
    auto empty = arrayFor<bool>(items);
    auto bits = arrayFor<double>(items);
    std::uint32_t* codesOut = codes.mutable_data();
    bool* fitsOut = fits.mutable_data();
    bool* exactOut = exact.mutable_data();
    bool* emptyOut = empty.mutable_data();
    double* bitsOut = bits.mutable_data();
    for (std::size_t first = 0; first < items.size(); first += kCheckBlock) {
        const std::size_t count = std::min(kCheckBlock, items.size() - first);
        withoutLock(count, [&] {
            chosenModel.batch().encode(items.pointers() + first, count, codesOut + first);
            for (std::size_t i = first; i < first + count; ++i) {
                const WordAnalysis analysis = chosenModel.analyser().analyse(items.word(i), false);
                fitsOut[i] = analysis.fits;
                exactOut[i] = analysis.exact;
                emptyOut[i] = analysis.empty;
                bitsOut[i] = static_cast<double>(shownTenths(analysis)) / 10.0;
            }
        });
        stopOnSignal();
    }
    py::dict result;
    result["code"] = codes;
    result["fits"] = fits;
    result["exact"] = exact;
    result["empty"] = empty;
    result["bits"] = bits;
    return result;
}

py::list decodeMany(const py::handle& codes, const py::handle& keepPaddingFlag,
                    const py::handle& model) {
    const bool keepPadding = flagOf(keepPaddingFlag, "keep_padding");
    const CodeItems items = codesOf(codes);
    const std::vector<std::uint32_t>& values = items.codes;
    const BatchCoder& batch = chosen(model).batch();
    py::list texts(values.size());
    std::vector<char> block(std::min(values.size(), kDecodeBlock) * kTextCapacity);
    for (std::size_t first = 0; first < values.size(); first += kDecodeBlock) {
        const std::size_t count = std::min(kDecodeBlock, values.size() - first);
        withoutLock(count, [&] {
            batch.decode(values.data() + first, count, block.data(), kTextCapacity);
        });
        for (std::size_t i = 0; i < count; ++i) {
            texts[first + i] = shownText(block.data() + i * kTextCapacity, keepPadding);
        }
        stopOnSignal();
    }
    for (const std::size_t position : items.missing) {
        texts[position] = py::none();
    }
    return texts;
}

// What makes two words one item, as wordcode collisions' flags choose it.
Sameness samenessOf(const py::handle& ignoreCase, const py::handle& byKey) {
    const bool ignoring = flagOf(ignoreCase, "ignore_case");
    const bool keys = flagOf(byKey, "by_key");
    if (ignoring && keys) {
        throw py::value_error("ignore_case and by_key exclude each other: keys ignore case anyway");
    }
    if (keys) {
        return Sameness::key;
    }
    return ignoring ? Sameness::lineIgnoringCase : Sameness::line;
}

// The groups of wordcode collisions --json: each code that two or more
// distinct words (or keys) share, in code order, with each one's first
// spelling as it was given.
py::list collisionGroups(const py::handle& words, const py::handle& ignoreCase,
                         const py::handle& byKey, const py::handle& model) {
    const Sameness sameness = samenessOf(ignoreCase, byKey);
    const PythonModel& chosenModel = chosen(model);
    // A word is at most 4096 bytes, as a list's line is for wordcode.
    const WordItems items(words, tools::kMaxWordBytes, true);
    std::vector<std::uint32_t> codes(items.size());
    std::vector<std::size_t> firstItem;  // of each item, in the order the store saw them
    struct Group {
        std::uint32_t code;
        std::vector<std::size_t> members;
        std::size_t keys;
    };
    std::vector<Group> groups;
    withoutLock(items.size(), [&] {
        chosenModel.batch().encode(items.pointers(), items.size(), codes.data());
        KeyStore store(chosenModel.coder(), sameness);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string_view word = items.word(i);
            if (word.empty()) {
                continue;  // as a blank line in a list, no word
            }
            if (store.add(word, keyOf(chosenModel.coder(), word), codes[i])) {
                firstItem.push_back(i);
            }
        }
        store.collisions([&](const SharedCode& group) {
            std::vector<std::size_t> members;
            members.reserve(group.items.size());
            for (const std::size_t item : group.items) {
                members.push_back(firstItem[item]);
            }
            groups.push_back(Group{group.code, std::move(members), group.keys});
        });
    });
    py::list result;
    for (const Group& found : groups) {
        py::list spellings;
        for (const std::size_t member : found.members) {
            spellings.append(items.item(member));
        }
        py::dict group;
        group["code"] = codeText(found.code);
        if (sameness == Sameness::key) {
            group["words"] = spellings;
        } else {
            group["lines"] = spellings;
            group["keys"] = found.keys;
        }
        result.append(group);
    }
    return result;
}

}  // namespace

void bindCoding(py::module_& module) {
    // Each docstring starts with the signature in the types users pass,
    // which pybind11 would show as handle, since the calls check their own.
    py::options options;
    options.disable_function_signatures();
    const auto model = py::arg("model") = py::none();
    module.def("encode", &encodeWord, py::arg("word"), py::kw_only(), model,
               "encode(word: str | bytes, *, model: Model | None = None) -> int\n\n"
               "The 32-bit code of a word (str as its UTF-8 bytes, or bytes).");
    module.def("decode", &decodeCode, py::arg("code"), py::arg("keep_padding") = false,
               py::kw_only(), model,
               "decode(code: int | float, keep_padding: bool = False, *, "
               "model: Model | None = None) -> str | None\n\n"
               "The text a code decodes to, without the padding spaces at its end unless "
               "keep_padding. A code is an integer from -2147483648 to 4294967295 (a negative "
               "one stands for its value plus 2^32, as a signed 32-bit column holds it), or a "
               "float that holds one; NaN is no code, and gives None.");
    module.def(
        "fits",
        [](const py::handle& word, const py::handle& chosenModel) {
            return analysed(word, chosenModel).fits;
        },
        py::arg("word"), py::kw_only(), model,
        "fits(word: str | bytes, *, model: Model | None = None) -> bool\n\n"
        "Whether the word comes back from its code as the coder sees it: case folded, other "
        "characters as spaces, with room in the report's 20-byte buffer.");
    module.def(
        "exact",
        [](const py::handle& word, const py::handle& chosenModel) {
            return analysed(word, chosenModel).exact;
        },
        py::arg("word"), py::kw_only(), model,
        "exact(word: str | bytes, *, model: Model | None = None) -> bool\n\n"
        "Whether the word comes back as it went in, but for upper case folded to lower case.");
    module.def("check", &checkWord, py::arg("word"), py::kw_only(), model,
               "check(word: str | bytes, *, model: Model | None = None) -> dict\n\n"
               "The fields of wordcode check --json: word, code, fits, exact, empty, decoded, "
               "bits.");
    // The batch functions' Python wrappers (in wordcode/__init__.py) take
    // pandas Series too, and show their own signatures.
    module.def("encode_many", &encodeMany, py::arg("words"), py::kw_only(), model,
               "encode_many(words: Iterable[str | bytes] | numpy.ndarray, *, "
               "model: Model | None = None) -> numpy.ndarray\n\n"
               "The codes of many words as a numpy array of uint32 (of the words' shape when "
               "they come as a numpy array).");
    module.def("check_many", &checkMany, py::arg("words"), py::kw_only(), model,
               "check_many(words: Iterable[str | bytes] | numpy.ndarray, *, "
               "model: Model | None = None) -> dict[str, numpy.ndarray]\n\n"
               "check's code, fits, exact, empty and bits for many words, as a dict of numpy "
               "arrays of the words' shape.");
    module.def("decode_many", &decodeMany, py::arg("codes"), py::arg("keep_padding") = false,
               py::kw_only(), model,
               "decode_many(codes: Iterable[int | float] | numpy.ndarray, "
               "keep_padding: bool = False, *, model: Model | None = None) -> list[str | None]\n\n"
               "The texts of many codes, as a list of str (None for a NaN); codes as for "
               "decode.");
    module.def("collisions", &collisionGroups, py::arg("words"), py::kw_only(),
               py::arg("ignore_case") = false, py::arg("by_key") = false, model,
               "collisions(words: Iterable[str | bytes] | numpy.ndarray, *, "
               "ignore_case: bool = False, by_key: bool = False, model: Model | None = None) "
               "-> list[dict]\n\n"
               "The groups of wordcode collisions --json: the codes that two or more distinct "
               "words share, in code order, as dicts of code, lines and keys (with by_key: "
               "code and words, the keys' first spellings).");
}

}  // namespace wordcode::python
