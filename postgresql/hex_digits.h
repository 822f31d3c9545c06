/* Codes and fingerprints as hexadecimal digits, written and read alike by
 * every function of the module. */
#ifndef WORDCODE_POSTGRESQL_HEX_DIGITS_H
#define WORDCODE_POSTGRESQL_HEX_DIGITS_H

#include "postgres.h"

/* The value as the functions give it: 8 upper-case hexadecimal digits. */
void wordcode_pg_fingerprint_hex(uint32 value, char hex[9]);

/* *value = 1 to 8 hexadecimal digits of either case, no prefix; false for
 * any other bytes (*value is then undefined). */
bool wordcode_pg_read_hex(const char* digits, size_t length, uint32* value);

#endif /* WORDCODE_POSTGRESQL_HEX_DIGITS_H */
