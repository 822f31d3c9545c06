/*
 * Turns 32-bit values into fixed-width hexadecimal text and back, reporting bad digits by return
 * value.
 */
#include "hex_digits.h"

#include <stdio.h>

void wordcode_pg_fingerprint_hex(uint32 value, char hex[9]) {
    /* The 9 bytes include the terminating NUL. */
    snprintf(hex, 9, "%08lX", (unsigned long)value);
}

static int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool wordcode_pg_read_hex(const char* digits, size_t length, uint32* value) {
    size_t i;
    /* Eight digits fill 32 bits; a ninth would shift the first out. */
    if (length == 0 || length > 8) {
        return false;
    }
    *value = 0;
    /* For "1F" the value becomes 1, then 16 + 15 = 31. */
    for (i = 0; i < length; ++i) {
        const int digit = hex_digit_value(digits[i]);
        if (digit < 0) {
            return false;
        }
        *value = (*value << 4) | (uint32)digit;
    }
    return true;
}
