/* The SQL functions' arguments as the C interface takes them, and its
 * statuses as SQL errors. */
#ifndef WORDCODE_SQLITE_ARGUMENTS_H
#define WORDCODE_SQLITE_ARGUMENTS_H

#include <stddef.h>
#include <stdint.h>

#include <sqlite3ext.h>

/* *word and *length = the bytes of a word: a blob's own bytes, text's
 * UTF-8 bytes, and for a number the text SQLite makes of it (as it would
 * store it in a TEXT column). Returns 0 after setting the function's error
 * when memory ran out. */
int word_argument(sqlite3_context* context, sqlite3_value* value, const char** word,
                  size_t* length);

/* *code = a code: an integer from 0 to 4294967295, or from -2147483648 to
 * -1 for the same 32 bits (two's complement, as PostgreSQL stores it).
 * Anything else (an integer out of range, a real number, text, a blob)
 * returns 0 after setting the error "FUNCTION: the code is ..., not an
 * integer from -2147483648 to 4294967295". */
int code_argument(sqlite3_context* context, const char* function, sqlite3_value* value,
                  uint32_t* code);

/* The value of a hexadecimal digit of either case, or -1 for any other byte. */
int hex_digit_value(int c);

/* *code = the code of text as wordcode decode reads it: 1 to 8
 * hexadecimal digits, either case, with or without 0x. Anything else
 * returns 0 after setting the error "wordcode_code: 'TEXT' is not a code:
 * ...". */
int hex_code_argument(sqlite3_context* context, sqlite3_value* value, uint32_t* code);

/* Text as a message shows it: at most limit bytes of it, cut on a UTF-8
 * character's boundary, each byte 0x00-0x1F and 0x7F written as \xHH and
 * every other byte as it is; in single quotes when quoted, with "..." after
 * the text (and its closing quote) when it was cut. From sqlite3_malloc,
 * null when memory ran out. A hostile name or path can then neither run
 * on without end nor put a line end or a terminal's escape in a message. */
char* shown_text(const char* text, size_t length, size_t limit, int quoted);

/* The bound on a name, a model's name or a code shown in a message. */
enum { kShownTextBytes = 40 };

/* Sets the function's error for a status other than WORDCODE_OK. The
 * arguments given are never null, so WORDCODE_ERROR_ARGUMENT means a word
 * holding a NUL byte. */
void report_status(sqlite3_context* context, const char* function, int status);

#endif /* WORDCODE_SQLITE_ARGUMENTS_H */
