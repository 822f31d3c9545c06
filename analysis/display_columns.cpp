/*
 * Measures and cuts UTF-8 text by terminal columns. Both public functions step through the text
 * with characterAt, which gives a code point and its length in bytes, and columnsOf turns that
 * code point into 0, 1 or 2 columns. Sharing these helpers keeps the two in agreement: what
 * cutToColumns returns never measures more than the columns asked for.
 */
#include "display_columns.h"

namespace wordcode {

namespace {

// The length of the UTF-8 character that starts at text[at] and its code
// point, or a length of 1 for a byte that starts none.
std::size_t characterAt(std::string_view text, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Bytes 80 to C1 start no valid character. A lead whose character would run past the end is
    // taken alone too, which keeps text[at + k] in range.
    if (lead < 0x80 || lead < 0xC2 || lead > 0xF4 || at + length > text.size()) {
        point = lead;
        return 1;
    }
    // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so E4 gives 4.
    point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        // Only the lead is consumed here, so the byte that broke the sequence is read afresh as a
        // possible start.
        if ((next & 0xC0) != 0x80) {
            point = lead;
            return 1;
        }
        point = (point << 6) | (next & 0x3F);
    }
    return length;
}

bool isCombining(char32_t point) {
    return (point >= 0x0300 && point <= 0x036F) || (point >= 0x1AB0 && point <= 0x1AFF) ||
           (point >= 0x1DC0 && point <= 0x1DFF) || (point >= 0x200B && point <= 0x200F) ||
           (point >= 0x20D0 && point <= 0x20FF) || (point >= 0xFE00 && point <= 0xFE0F) ||
           (point >= 0xFE20 && point <= 0xFE2F);
}

// The blocks that terminals draw two columns wide.
bool isWide(char32_t point) {
    return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0x303E) ||
           (point >= 0x3041 && point <= 0xA4CF) || (point >= 0xAC00 && point <= 0xD7A3) ||
           (point >= 0xF900 && point <= 0xFAFF) || (point >= 0xFE30 && point <= 0xFE4F) ||
           (point >= 0xFF00 && point <= 0xFF60) || (point >= 0xFFE0 && point <= 0xFFE6) ||
           (point >= 0x1F300 && point <= 0x1F64F) || (point >= 0x1F900 && point <= 0x1F9FF) ||
           (point >= 0x20000 && point <= 0x3FFFD);
}

std::size_t columnsOf(char32_t point) {
    return isCombining(point) ? 0 : isWide(point) ? 2 : 1;
}

}  // namespace

std::size_t displayColumns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        at += characterAt(text, at, point);
        columns += columnsOf(point);
    }
    return columns;
}

std::string_view cutToColumns(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t point = 0;
        const std::size_t length = characterAt(text, at, point);
        // A wide character with one column left ends the cut, leaving that column unused; a
        // combining mark adds 0 and stays with its letter even when the columns are full.
        if (used + columnsOf(point) > columns) {
            break;
        }
        used += columnsOf(point);
        at += length;
    }
    return text.substr(0, at);
}

}  // namespace wordcode
