/* The models that the extension's functions take: shipped models by name or
 * fingerprint, models stored in the database by fingerprint, installed model
 * files by name, or a model file's text itself, loaded once per backend and
 * kept, a few at a time. A fingerprint names one table: wherever two tables
 * of one fingerprint meet (shipped, stored, or loaded in this backend), the
 * call that brings the second fails and the first keeps coding. */
#ifndef WORDCODE_POSTGRESQL_MODEL_CACHE_H
#define WORDCODE_POSTGRESQL_MODEL_CACHE_H

#include "postgres.h"

#include "fmgr.h"

#include <wordcode/wordcode.h>

/* The model that the call's argument at index gives. Exactly 8 hexadecimal
 * digits are a fingerprint: of a shipped model or the built-in one, else of
 * a row of the extension's wordcode_models. One that holds a newline is the
 * text of a model file, as wordcode train writes it. Any other is a name: a
 * shipped model's, else the file SHAREDIR/wordcode/NAME of the server's
 * share directory (letters, digits, '-', '_' and '.' only, not dots alone,
 * so that no name reaches any other file). Raises an SQL error (22023) for
 * an unknown fingerprint, a bad name, a model that cannot be read or is not
 * sound, and a twin. The result is null for the built-in model and stays
 * valid until the next call. */
const wordcode_model* wordcode_pg_model(FunctionCallInfo fcinfo, int index);

/* wordcode_add_model's checks of a model's text for the table of stored
 * models (InvalidOid: none): its fingerprint, and whether it is to be
 * stored, false when a shipped or stored model is that table already. A text
 * that is not a sound model or is a twin raises an SQL error (22023). */
uint32 wordcode_pg_model_to_store(Oid table, const text* model, bool* store);

/* The checks of a row about to enter wordcode_models: its fingerprint is 8
 * upper-case hexadecimal digits, its text a sound model of that fingerprint
 * and no twin of a shipped model. */
void wordcode_pg_check_stored_row(const text* fingerprint, const text* model);

#endif /* WORDCODE_POSTGRESQL_MODEL_CACHE_H */
