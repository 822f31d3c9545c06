/* The models that the extension's functions name: installed model files,
 * loaded once per backend and kept, a few at a time. */
#ifndef WORDCODE_POSTGRESQL_MODEL_CACHE_H
#define WORDCODE_POSTGRESQL_MODEL_CACHE_H

#include "postgres.h"

#include <wordcode/wordcode.h>

/* The model named name: the file SHAREDIR/wordcode/NAME of the server's share
 * directory. A name holds letters, digits, '-', '_' and '.' only, not dots
 * alone, so that no name reaches any other file. Raises an SQL error
 * (22023) for any other name and, with the loader's message, for a file
 * that cannot be read or is not a sound model. The model stays valid until
 * the next call. */
const wordcode_model* wordcode_pg_named_model(const text* name);

#endif /* WORDCODE_POSTGRESQL_MODEL_CACHE_H */
