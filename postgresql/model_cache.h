/* The models that the extension's functions take: installed model files by
 * name, or a model file's text itself, loaded once per backend and kept, a
 * few at a time. */
#ifndef WORDCODE_POSTGRESQL_MODEL_CACHE_H
#define WORDCODE_POSTGRESQL_MODEL_CACHE_H

#include "postgres.h"

#include <wordcode/wordcode.h>

/* The model an argument gives. One that holds a newline is the text of a
 * model file, as wordcode train writes it, parsed as the file would be. Any
 * other names the file SHAREDIR/wordcode/NAME of the server's share
 * directory: a name holds letters, digits, '-', '_' and '.' only, not dots
 * alone, so that no name reaches any other file. Raises an SQL error (22023)
 * for any other name and, with the loader's message, for a file that cannot
 * be read or a text or file that is not a sound model. The model stays valid
 * until the next call. */
const wordcode_model* wordcode_pg_model(const text* argument);

#endif /* WORDCODE_POSTGRESQL_MODEL_CACHE_H */
