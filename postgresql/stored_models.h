/* The models stored in a database: the table wordcode_models of the
 * extension, (fingerprint text PRIMARY KEY, model text NOT NULL), found by
 * the extension of the called function, never by the caller's search_path,
 * so that no object planted where a caller looks is ever read. */
#ifndef WORDCODE_POSTGRESQL_STORED_MODELS_H
#define WORDCODE_POSTGRESQL_STORED_MODELS_H

#include "postgres.h"

/* The table wordcode_models of the extension that function belongs to:
 * the one of that name in the extension's schema and a member of it.
 * InvalidOid when the function belongs to no extension or the extension has
 * no such table (its SQL is of a version before stored models). */
Oid wordcode_pg_models_table(Oid function);

/* The model text stored under the fingerprint (8 upper-case hexadecimal
 * digits) in the table, as the current snapshot sees it, allocated by
 * palloc; NULL when there is none. */
text* wordcode_pg_stored_model(Oid table, const char* fingerprint);

/* Inserts the row with the caller's rights (the table's triggers check it). */
void wordcode_pg_store_model(Oid table, const char* fingerprint, const text* model);

#endif /* WORDCODE_POSTGRESQL_STORED_MODELS_H */
