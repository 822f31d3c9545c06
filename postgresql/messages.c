/* Shown text: cut by the database encoding's own character lengths, so that
 * a cut never leaves half a character, then escaped byte by byte. */
#include "messages.h"

#include <string.h>

#include "lib/stringinfo.h"
#include "mb/pg_wchar.h"

enum { kLongestShown = 40 };

static void append_escaped(StringInfo out, const char* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t i;
    for (i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)bytes[i];
        if (c < 0x20 || c == 0x7F) {
            appendStringInfoString(out, "\\x");
            appendStringInfoChar(out, kDigits[c >> 4]);
            appendStringInfoChar(out, kDigits[c & 0xF]);
        } else {
            appendStringInfoChar(out, (char)c);
        }
    }
}

/* The bytes of whole characters among the first kLongestShown. A NUL, which
 * no text value holds but a caller's bytes may, is one byte here, where
 * pg_mbcliplen would stop at it. */
static size_t whole_characters(const char* bytes, size_t length) {
    size_t end = 0;
    while (end < length) {
        size_t next = end + 1;
        if ((unsigned char)bytes[end] >= 0x80) {
            const int character = pg_mblen(bytes + end);
            next = end + (character > 0 ? (size_t)character : 1);
        }
        if (next > kLongestShown || next > length) {
            break;
        }
        end = next;
    }
    return end;
}

char* wordcode_pg_quoted(const char* bytes, size_t length) {
    StringInfoData out;
    const size_t shown = whole_characters(bytes, length);
    initStringInfo(&out);
    appendStringInfoChar(&out, '"');
    append_escaped(&out, bytes, shown);
    appendStringInfoChar(&out, '"');
    if (shown < length) {
        appendStringInfoString(&out, "...");
    }
    return out.data;
}

char* wordcode_pg_escaped(const char* text) {
    StringInfoData out;
    initStringInfo(&out);
    append_escaped(&out, text, strlen(text));
    return out.data;
}
