// Codes at compile time: codeOf is the coder's own encoding walk over a
// table the compiler sees (the built-in kContextModel, or one that
// wordcode train --format hpp wrote), so
//   constexpr std::uint32_t kApple = wordcode::codeOf("apple");
// holds exactly what WordCoder::encode("apple") returns. Under C++20,
// exactCode and the literal "jump"_wc refuse, at compile time, a word that
// does not come back exactly from its code:
//   switch (code) { case "jump"_wc: ... }   // using namespace wordcode::literals;
// and under C++17 the macro WORDCODE_EXACT_CODE("jump") does the same.
// They refuse too a word with a NUL byte inside it ("ab\0C++"_wc), which
// would otherwise be the code of what comes before the NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "coding_walks.h"
#include "word_coder.h"

namespace wordcode {

// A word as the coder reads it: up to its first NUL, the end of the text
// the coder reads ("ab\0cd" is "ab").
constexpr std::string_view wordBeforeNul(std::string_view word) {
    const std::size_t end = word.find('\0');
    return end == std::string_view::npos ? word : word.substr(0, end);
}

constexpr std::uint32_t codeOf(const ContextTable& table, std::string_view word) {
    return encodeWalkOf(table, word.data(), word.size()).code;
}

constexpr std::uint32_t codeOf(std::string_view word) {
    return codeOf(kContextModel, word);
}

// Whether decoded, its padding spaces removed, is the word with upper case
// folded to lower case: the word comes back exactly (wordcode check's "exact").
constexpr bool isExactText(std::string_view word, std::string_view decoded) {
    std::size_t length = decoded.size();
    while (length > 0 && decoded[length - 1] == ' ') {
        --length;
    }
    if (length != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(word[i]);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<unsigned char>(byte + ('a' - 'A'));
        }
        if (byte != static_cast<unsigned char>(decoded[i])) {
            return false;
        }
    }
    return true;
}

// Whether the word comes back exactly from its code's text as the report's
// 20-byte buffer holds it.
constexpr bool isExactWord(const ContextTable& table, std::string_view word) {
    word = wordBeforeNul(word);
    char decoded[kDecodeCapacity] = {};
    decodeWalkOf(table, codeOf(table, word), decoded, kDecodeCapacity);
    std::size_t length = 0;
    while (decoded[length] != '\0') {
        ++length;
    }
    return isExactText(word, std::string_view(decoded, length));
}

// Whether a NUL byte comes before more of the word: the coder reads only
// what precedes it, so "ab\0C++" would silently be the code of "ab" (the C,
// Python and SQL interfaces refuse such a word). NUL bytes that only end
// it, as in a char buffer longer than its text, are no part of the word.
constexpr bool holdsNulBeforeItsEnd(std::string_view word) {
    const std::size_t nul = word.find('\0');
    return nul != std::string_view::npos &&
           word.find_first_not_of('\0', nul) != std::string_view::npos;
}

// Not constexpr: reaching either in a constant evaluation is the compile
// error that names the fault.
inline void theWordDoesNotComeBackExactlyFromItsCode() {}
inline void theWordHoldsANulByteBeforeItsEnd() {}

// The code of a word that comes back exactly; for any other word, and for
// one with a NUL inside it, a constant evaluation stops at the refusal.
// Constexpr, so that WORDCODE_EXACT_CODE refuses under C++17 too; called at
// run time it refuses nothing.
constexpr std::uint32_t exactCodeOrRefusal(const ContextTable& table, std::string_view word) {
    if (holdsNulBeforeItsEnd(word)) {
        theWordHoldsANulByteBeforeItsEnd();
    }
    if (!isExactWord(table, word)) {
        theWordDoesNotComeBackExactlyFromItsCode();
    }
    return codeOf(table, word);
}

// A literal or other char array, whole: its length is its size, not where
// a NUL first comes, so that a NUL inside it is seen.
template <std::size_t N>
constexpr std::uint32_t exactCodeOrRefusal(const ContextTable& table, const char (&word)[N]) {
    return exactCodeOrRefusal(table, std::string_view(word, N));
}

#if __cplusplus >= 202002L

// The code of a word that comes back exactly, at compile time; any other
// word does not compile.
consteval std::uint32_t exactCode(const ContextTable& table, std::string_view word) {
    return exactCodeOrRefusal(table, word);
}

consteval std::uint32_t exactCode(std::string_view word) {
    return exactCode(kContextModel, word);
}

template <std::size_t N>
consteval std::uint32_t exactCode(const ContextTable& table, const char (&word)[N]) {
    return exactCodeOrRefusal(table, word);
}

template <std::size_t N>
consteval std::uint32_t exactCode(const char (&word)[N]) {
    return exactCodeOrRefusal(kContextModel, word);
}

inline namespace literals {

// "jump"_wc is exactCode("jump"), a constant fit for a case label.
consteval std::uint32_t operator""_wc(const char* text, std::size_t length) {
    return exactCode(std::string_view(text, length));
}

}  // namespace literals

#endif

}  // namespace wordcode

// exactCode("word") for C++17, a constant fit for a case label: a template
// argument must be a constant, so a word that is not exact does not compile.
#define WORDCODE_EXACT_CODE(word)                                              \
    (::std::integral_constant<::std::uint32_t, ::wordcode::exactCodeOrRefusal( \
                                                   ::wordcode::kContextModel, (word))>::value)
