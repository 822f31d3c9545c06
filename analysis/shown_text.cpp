#include "shown_text.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace wordcode {

namespace {

// The length of the valid UTF-8 character at the start of bytes, or 0 when
// its first byte does not start one. Overlong forms, surrogates and values
// above U+10FFFF are not valid.
std::size_t utf8Length(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        value = (value << 6U) | (next & 0x3FU);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool isControl(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    // C0 controls and DEL; C1 controls are U+0080 to U+009F, C2 80 to C2 9F.
    return lead < 0x20 || lead == 0x7F ||
           (lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
}

// Calls take(character, valid) for each character, or for each byte that
// does not start a valid one.
template <typename Take>
void forEachCharacter(std::string_view bytes, Take take) {
    while (!bytes.empty()) {
        const std::size_t length = utf8Length(bytes);
        take(bytes.substr(0, length == 0 ? 1 : length), length != 0);
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
}

std::string hexEscape(const char* format, unsigned value) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    return escaped;
}

}  // namespace

std::string shownText(std::string_view bytes) {
    // Most words are printable ASCII, which passes unchanged.
    bool plain = true;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7F;
    }
    if (plain) {
        return std::string(bytes);
    }
    std::string shown;
    forEachCharacter(bytes, [&](std::string_view character, bool valid) {
        if (valid && !isControl(character)) {
            shown += character;
        } else {
            shown += '?';
        }
    });
    return shown;
}

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    forEachCharacter(bytes, [&](std::string_view character, bool valid) {
        const auto lead = static_cast<unsigned char>(character[0]);
        if (!valid) {
            out += "\\ufffd";
        } else if (lead == '"' || lead == '\\') {
            out += '\\';
            out += character;
        } else if (isControl(character)) {
            // C1 controls are the code points U+0080 to U+009F: C2 80 to C2 9F.
            const unsigned point = lead < 0x80 ? lead : static_cast<unsigned char>(character[1]);
            out += hexEscape("\\u%04x", point);
        } else {
            out += character;
        }
    });
    return out + "\"";
}

std::string escapedLine(std::string_view bytes) {
    bool plain = true;  // printable ASCII, as most lines are
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7F && byte != '\\';
    }
    if (plain) {
        return std::string(bytes);
    }
    std::string out;
    forEachCharacter(bytes, [&](std::string_view character, bool valid) {
        if (character == "\t") {
            out += "\\t";
        } else if (character == "\\") {
            out += "\\\\";
        } else if (!valid || isControl(character)) {
            for (const char c : character) {
                out += hexEscape("\\x%02X", static_cast<unsigned char>(c));
            }
        } else {
            out += character;
        }
    });
    return out;
}

std::string printableMessage(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte >= 0x7F ? hexEscape("\\x%02X", byte) : std::string(1, c);
    }
    return out;
}

std::string quotedBytes(std::string_view bytes, std::size_t limit) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            out += printableMessage(bytes.substr(i, 1));
        }
    }
    out += '"';
    // Outside the quotes, so that a cut item differs from one ending in dots.
    if (bytes.size() > limit) {
        out += "...";
    }
    return out;
}

std::string shownName(std::string_view name) {
    bool plain = !name.empty();
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte > 0x20 && byte < 0x7F && byte != '"' && byte != '\\' && byte != ':';
    }
    return plain ? std::string(name) : quotedBytes(name, name.size());
}

std::string shownPlace(std::string_view name, std::size_t line) {
    std::string place = shownName(name);
    if (line != 0) {
        place += ':';
        place += std::to_string(line);
    }
    return place;
}

}  // namespace wordcode
