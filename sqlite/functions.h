/* The SQL functions, each called with its arguments and, as its user
 * data, the connection's model registry. A function with a NULL argument
 * returns NULL; the last argument, where there is one more than the
 * function needs, names a model: a shipped model's name, or a fingerprint
 * of a model shipped, stored in the database's wordcode_models or
 * registered in the connection. A code is an integer
 * from -2147483648 to 4294967295, a negative one standing for the same 32
 * bits. */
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

/* wordcode_code(text): the code that 1 to 8 hexadecimal digits, with or
 * without 0x, stand for (as wordcode decode reads them), 0 to 4294967295. */
void sql_code(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_register(path): reads the model file into the connection and
 * gives its fingerprint, by which the other functions then name it. */
void sql_register(sqlite3_context* context, int argc, sqlite3_value** argv);

/* wordcode_add_model(text): stores a model's text (or blob) in the
 * database's wordcode_models and gives its fingerprint. */
void sql_add_model(sqlite3_context* context, int argc, sqlite3_value** argv);

#endif /* WORDCODE_SQLITE_FUNCTIONS_H */
