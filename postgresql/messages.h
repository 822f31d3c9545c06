/* Text from a query or a model as the module's messages show it: never cut
 * inside a character of the database's encoding, so that the message stays
 * valid in any client's encoding, and with control bytes escaped, so that
 * none reaches a terminal or a log raw. */
#ifndef WORDCODE_POSTGRESQL_MESSAGES_H
#define WORDCODE_POSTGRESQL_MESSAGES_H

#include "postgres.h"

/* The bytes in double quotes, at most the first 40 of them, cut on a
 * character boundary, with "..." after the closing quote when cut; each
 * byte 0x00 to 0x1F and 0x7F as \xHH (upper-case hex). Allocated by palloc. */
char* wordcode_pg_quoted(const char* bytes, size_t length);

/* The NUL-terminated text with its control bytes escaped as above, whole. */
char* wordcode_pg_escaped(const char* text);

#endif /* WORDCODE_POSTGRESQL_MESSAGES_H */
