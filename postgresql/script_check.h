/* Whether the extension's SQL in this database was written for this module's
 * built-in model: its script declares the fingerprint of the built-in model
 * it was written for, and the module serves no database whose script
 * declares another, since codes stored there would decode to other words. */
#ifndef WORDCODE_POSTGRESQL_SCRIPT_CHECK_H
#define WORDCODE_POSTGRESQL_SCRIPT_CHECK_H

#include "postgres.h"

#include "fmgr.h"

/* Registers what makes the check run again (any change of a function in the
 * database, ALTER EXTENSION wordcode UPDATE among them); from _PG_init. */
void wordcode_pg_watch_script(void);

/* Raises an SQL error (55000) when the script that declared the called
 * function declares another built-in model than the module's. Once a backend
 * has found the script matching, it checks again only after a function of
 * the database has changed: a call costs a test of a flag. */
void wordcode_pg_check_script(FunctionCallInfo fcinfo);

#endif /* WORDCODE_POSTGRESQL_SCRIPT_CHECK_H */
