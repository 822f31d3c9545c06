/* The model files shipped in models/, built into the extension: each by the
 * name of its file without .model, and its text. */
#ifndef WORDCODE_SQLITE_SHIPPED_MODELS_H
#define WORDCODE_SQLITE_SHIPPED_MODELS_H

#include <stddef.h>

typedef struct {
    const char* name;
    const char* text;
    size_t length;
} shipped_model;

extern const shipped_model kShippedModels[];
extern const size_t kShippedModelCount;

#endif /* WORDCODE_SQLITE_SHIPPED_MODELS_H */
