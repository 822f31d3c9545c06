/* Reading the SQL functions' arguments, and the messages of their errors. */
#include "arguments.h"

#include <string.h>

#include <wordcode/wordcode.h>

/* Turns the values SQLite passes to the SQL functions into C words and codes, and failures into
   SQL errors. The argument readers return 1 with their outputs set, or 0 with the error already on
   the context and the outputs untouched, so a caller only has to return. Integer codes go through
   a range check, hexadecimal ones through a digit parser, and refused text is bounded and escaped
   before a message quotes it. Nothing is kept between calls. */
SQLITE_EXTENSION_INIT3

enum { kMessageCapacity = 160 };

int word_argument(sqlite3_context* context, sqlite3_value* value, const char** word,
                  size_t* length) {
    /* The type before any conversion, after which it is undefined. */
    const int type = sqlite3_value_type(value);
    /* The bytes belong to the SQLite value, so the caller must not free them or use them after the
       SQL function returns. The integer 42 comes out as the text 42, length 2. */
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    /* Taken after the conversion, which decides the length. */
    const int count = sqlite3_value_bytes(value);
    /* An empty blob has no pointer; any other missing one is lost memory. */
    if (bytes == NULL && (count > 0 || type != SQLITE_BLOB)) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    *word = bytes;
    *length = (size_t)count;
    return 1;
}

/* The default also catches integers and NULL, so callers must deal with those before asking. */
static const char* kind_of(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        default: return "a blob";
    }
}

int code_argument(sqlite3_context* context, const char* function, sqlite3_value* value,
                  uint32_t* code) {
    char message[kMessageCapacity];
    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_value_int64(value);
        /* Compared in 64 bits, before any narrowing could wrap an out-of-range number into a valid
           code. Below, -1 becomes 4294967295 and -2147483648 becomes 2147483648. */
        if (number >= INT32_MIN && number <= (sqlite3_int64)UINT32_MAX) {
            /* A negative number is taken modulo 2^32: the same 32 bits. */
            *code = (uint32_t)(number < 0 ? number + ((sqlite3_int64)1 << 32) : number);
            return 1;
        }
        sqlite3_snprintf(sizeof message, message,
                         "%s: the code is %lld, not an integer from -2147483648 to 4294967295",
                         function, number);
    } else {
        sqlite3_snprintf(sizeof message, message,
                         "%s: the code is %s, not an integer from -2147483648 to 4294967295",
                         function, kind_of(value));
    }
    /* SQLite copies the message, so a buffer on the stack is enough. */
    sqlite3_result_error(context, message, -1);
    return 0;
}

int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

/* The code of 1 to 8 hexadecimal digits after an optional 0x; 0 when the
 * text is not that. */
static int parse_hex_code(const unsigned char* text, int length, uint32_t* code) {
    uint32_t value = 0;
    int i;
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        length -= 2;
    }
    /* Checked after the prefix is dropped, so a bare 0x is refused. Eight digits of 4 bits fill
       the 32-bit value exactly, so the shift below loses none. */
    if (length < 1 || length > 8) {
        return 0;
    }
    for (i = 0; i < length; ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0) {
            return 0;
        }
        /* For 1F, value goes from 0 to 1, then to 1 * 16 + 15 = 31. */
        value = (value << 4) | (uint32_t)digit;
    }
    *code = value;
    return 1;
}

char* shown_text(const char* text, size_t length, size_t limit, int quoted) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t kept = length;
    size_t i;
    char* shown;
    char* at;
    /* Only a cut text enters here, so text[kept] stays inside it. With limit 40 and a two-byte
       character at offsets 39 and 40, kept drops to 39. Backing up stops after 3 bytes, the most
       continuation bytes a UTF-8 character has, so malformed text is not eaten away. */
    if (kept > limit) {
        kept = limit;
        /* Back to the first byte of the character the bound falls in. */
        while (kept > 0 && ((unsigned char)text[kept] & 0xC0) == 0x80 && limit - kept < 3) {
            --kept;
        }
    }
    /* Worst case: four characters for each escaped byte, plus two quotes, three dots and the final
       NUL. */
    shown = sqlite3_malloc64(kept * 4 + 6);
    if (shown == NULL) {
        return NULL;
    }
    at = shown;
    if (quoted) {
        *at++ = '\'';
    }
    for (i = 0; i < kept; ++i) {
        const unsigned char byte = (unsigned char)text[i];
        if (byte < 0x20 || byte == 0x7F) {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = kDigits[byte >> 4];
            *at++ = kDigits[byte & 0xF];
        } else {
            *at++ = (char)byte;
        }
    }
    if (quoted) {
        *at++ = '\'';
    }
    if (kept < length) {
        memcpy(at, "...", 3);
        at += 3;
    }
    *at = '\0';
    return shown;
}

int hex_code_argument(sqlite3_context* context, sqlite3_value* value, uint32_t* code) {
    char* message;
    char* shown;
    const unsigned char* text;
    int length;
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        message = sqlite3_mprintf(
            "wordcode_code: the code is %s, not text",
            sqlite3_value_type(value) == SQLITE_INTEGER ? "an integer" : kind_of(value));
    } else {
        text = sqlite3_value_text(value);
        length = sqlite3_value_bytes(value);
        if (text == NULL) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
        if (parse_hex_code(text, length, code)) {
            return 1;
        }
        shown = shown_text((const char*)text, (size_t)length, kShownTextBytes, 1);
        /* A failed shown_text leaves message null too, so both allocations share the check below. */
        message = shown == NULL ? NULL
                                : sqlite3_mprintf(
                                      "wordcode_code: %s is not a code: expected 1 to 8 "
                                      "hexadecimal digits, with or without 0x",
                                      shown);
        sqlite3_free(shown);
    }
    if (message == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
    return 0;
}

void report_status(sqlite3_context* context, const char* function, int status) {
    char message[kMessageCapacity];
    if (status == WORDCODE_ERROR_MEMORY) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_snprintf(sizeof message, message, "%s: the word holds a NUL byte", function);
    sqlite3_result_error(context, message, -1);
}
