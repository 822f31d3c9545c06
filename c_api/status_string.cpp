// The C interface's statuses in words, for a caller's messages.
#include "wordcode.h"

extern "C" {

const char* wordcode_status_string(int status) {
    switch (status) {
        case WORDCODE_OK: return "ok";
        case WORDCODE_ERROR_ARGUMENT:
            return "bad argument: a null pointer, a NUL in a word or a capacity of 0";
        case WORDCODE_ERROR_MODEL: return "the model file is not a sound model, or cannot be read";
        case WORDCODE_ERROR_MEMORY: return "out of memory";
        default: return "unknown status";
    }
}

}  // extern "C"
