#include "comment_text.h"

namespace wordcode {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The length of the valid UTF-8 character at text[at], or 0: overlong
// forms, surrogates and code points past U+10FFFF are not valid.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(static_cast<unsigned char>(text[at + k]))) {
            return 0;
        }
    }
    return length;
}

// The C1 controls (U+0080 to U+009F) and the bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069), as UTF-8.
bool isControl(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    const auto second = static_cast<unsigned char>(character[1]);
    if (character.size() == 2) {
        return first == 0xC2 && second <= 0x9F;
    }
    if (character.size() != 3 || first != 0xE2) {
        return false;
    }
    const auto third = static_cast<unsigned char>(character[2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string commentText(std::string_view bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += bytes[at++];
            continue;
        }
        const std::size_t length = byte >= 0x80 ? characterLength(bytes, at) : 0;
        if (length == 0) {
            text += '?';
            ++at;
        } else if (isControl(bytes.substr(at, length))) {
            text += '?';  // one for the whole character
            at += length;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    if (!text.empty() && text.back() == '\\') {
        text.back() = '?';
    }
    return text;
}

}  // namespace wordcode
