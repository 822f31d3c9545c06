/* The SQL functions, each called with its arguments and, as its user
 * data, the connection's model cache. A function with a NULL argument
 * returns NULL; the last argument, where there is one more than the
 * function needs, is the path of a model file. */
#ifndef WORDCODE_SQLITE_FUNCTIONS_H
#define WORDCODE_SQLITE_FUNCTIONS_H

#include <sqlite3ext.h>

/* wordcode_encode(word [, model]): the code, an integer 0 to 4294967295. */
void sql_encode(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_decode(code [, model]): the decoded text without its padding. */
void sql_decode(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_exact(word [, model]): 1 when the word decodes exactly, else 0. */
void sql_exact(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_fits(word [, model]): 1 when the word fits, else 0. */
void sql_fits(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_hex(code): the code's 8 hexadecimal digits, in upper case. */
void sql_hex(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_fingerprint([model]): the model's fingerprint, as 8 hexadecimal digits. */
void sql_fingerprint(sqlite3_context* context, int argc, sqlite3_value** argv);

#endif /* WORDCODE_SQLITE_FUNCTIONS_H */
