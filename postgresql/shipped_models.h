/* The model files shipped in models/, built into the module: each by the
 * name of its file without .model, and its text, so that a shipped model is
 * never read from a file and stays what this version ships. */
#ifndef WORDCODE_POSTGRESQL_SHIPPED_MODELS_H
#define WORDCODE_POSTGRESQL_SHIPPED_MODELS_H

#include <stddef.h>

typedef struct {
    const char* name;
    const char* text;
    size_t length;
} shipped_model;

extern const shipped_model kShippedModels[];
extern const size_t kShippedModelCount;

#endif /* WORDCODE_POSTGRESQL_SHIPPED_MODELS_H */
