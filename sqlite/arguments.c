/* Reading the SQL functions' arguments, and the messages of their errors. */
#include "arguments.h"

#include <wordcode/wordcode.h>

SQLITE_EXTENSION_INIT3

enum { kMessageCapacity = 160 };

int word_argument(sqlite3_context* context, sqlite3_value* value, const char** word,
                  size_t* length) {
    /* The type before any conversion, after which it is undefined. */
    const int type = sqlite3_value_type(value);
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
        if (number >= 0 && number <= (sqlite3_int64)UINT32_MAX) {
            *code = (uint32_t)number;
            return 1;
        }
        sqlite3_snprintf(sizeof message, message,
                         "%s: the code is %lld, not an integer from 0 to 4294967295", function,
                         number);
    } else {
        sqlite3_snprintf(sizeof message, message,
                         "%s: the code is %s, not an integer from 0 to 4294967295", function,
                         kind_of(value));
    }
    sqlite3_result_error(context, message, -1);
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
