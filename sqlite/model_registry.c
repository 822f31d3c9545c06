/* The per-connection registry of models. SQLite calls a connection's
 * functions one at a time, so it needs no lock; a model, once in the
 * registry, stays until the connection closes, so a schema that names it
 * by fingerprint always gets the same codes. */
#include "model_registry.h"

#include <stdio.h>
#include <string.h>

#include "arguments.h"
#include "shipped_models.h"

SQLITE_EXTENSION_INIT3

/* The loader's message names the file, so it has room for a long path. */
enum { kErrorCapacity = 4096 };
enum { kFingerprintDigits = 8 };

typedef struct {
    uint32_t fingerprint;
    wordcode_model* model;
    char* text; /* the file as it was read, to tell its table from another */
    size_t length;
} registered_model;

struct model_registry {
    int holds;
    wordcode_model** shipped; /* kShippedModelCount, each parsed when first named */
    registered_model* registered;
    size_t count;
};

model_registry* model_registry_new(void) {
    model_registry* registry = sqlite3_malloc(sizeof *registry);
    if (registry == NULL) {
        return NULL;
    }
    memset(registry, 0, sizeof *registry);
    registry->shipped = sqlite3_malloc64(kShippedModelCount * sizeof *registry->shipped);
    if (registry->shipped == NULL) {
        sqlite3_free(registry);
        return NULL;
    }
    memset(registry->shipped, 0, kShippedModelCount * sizeof *registry->shipped);
    return registry;
}

void model_registry_hold(model_registry* registry) {
    ++registry->holds;
}

void model_registry_release(void* pointer) {
    model_registry* registry = pointer;
    size_t i;
    if (--registry->holds > 0) {
        return;
    }
    for (i = 0; i < kShippedModelCount; ++i) {
        wordcode_model_free(registry->shipped[i]);
    }
    for (i = 0; i < registry->count; ++i) {
        wordcode_model_free(registry->registered[i].model);
        sqlite3_free(registry->registered[i].text);
    }
    sqlite3_free(registry->shipped);
    sqlite3_free(registry->registered);
    sqlite3_free(registry);
}

/* Sets the function's error for a failed load or parse. */
static void report_load(sqlite3_context* context, int status, const char* error) {
    if (status == WORDCODE_ERROR_MEMORY) {
        sqlite3_result_error_nomem(context);
    } else {
        sqlite3_result_error(context, error, -1);
    }
}

/* The shipped model at index, parsed now unless it was; null after
 * setting the function's error. */
static const wordcode_model* shipped_at(model_registry* registry, sqlite3_context* context,
                                        size_t index) {
    if (registry->shipped[index] == NULL) {
        char error[kErrorCapacity];
        const shipped_model* shipped = &kShippedModels[index];
        const int status = wordcode_model_parse(shipped->text, shipped->length, shipped->name,
                                                &registry->shipped[index], error, sizeof error);
        if (status != WORDCODE_OK) {
            report_load(context, status, error);
            return NULL;
        }
    }
    return registry->shipped[index];
}

/* The index of the shipped model of that fingerprint, or -1; -2 after
 * setting the function's error. */
static long shipped_of_fingerprint(model_registry* registry, sqlite3_context* context,
                                   uint32_t fingerprint) {
    size_t i;
    for (i = 0; i < kShippedModelCount; ++i) {
        const wordcode_model* model = shipped_at(registry, context, i);
        if (model == NULL) {
            return -2;
        }
        if (wordcode_model_fingerprint(model) == fingerprint) {
            return (long)i;
        }
    }
    return -1;
}

static registered_model* registered_of(model_registry* registry, uint32_t fingerprint) {
    size_t i;
    for (i = 0; i < registry->count; ++i) {
        if (registry->registered[i].fingerprint == fingerprint) {
            return &registry->registered[i];
        }
    }
    return NULL;
}

/* 1 and *fingerprint when the text is exactly 8 hexadecimal digits. */
static int fingerprint_of(const char* text, size_t length, uint32_t* fingerprint) {
    uint32_t value = 0;
    size_t i;
    if (length != kFingerprintDigits) {
        return 0;
    }
    for (i = 0; i < length; ++i) {
        const int digit = hex_digit_value((unsigned char)text[i]);
        if (digit < 0) {
            return 0;
        }
        value = (value << 4) | (uint32_t)digit;
    }
    *fingerprint = value;
    return 1;
}

static void report_formatted(sqlite3_context* context, char* message) {
    if (message == NULL) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
}

static int find_by_fingerprint(model_registry* registry, sqlite3_context* context,
                               const char* function, uint32_t fingerprint,
                               const wordcode_model** model) {
    const registered_model* registered = registered_of(registry, fingerprint);
    long shipped;
    if (registered != NULL) {
        *model = registered->model;
        return 1;
    }
    shipped = shipped_of_fingerprint(registry, context, fingerprint);
    if (shipped >= 0) {
        *model = registry->shipped[shipped];
        return 1;
    }
    if (shipped == -1) {
        report_formatted(context, sqlite3_mprintf("%s: no model of fingerprint %08X is shipped or "
                                                  "registered in this connection: register its "
                                                  "file first with wordcode_register(path)",
                                                  function, (unsigned)fingerprint));
    }
    return 0;
}

int model_registry_find(model_registry* registry, sqlite3_context* context, const char* function,
                        sqlite3_value* argument, const wordcode_model** model) {
    const char* text = (const char*)sqlite3_value_text(argument);
    const size_t length = (size_t)sqlite3_value_bytes(argument);
    uint32_t fingerprint = 0;
    size_t i;
    if (text == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    if (fingerprint_of(text, length, &fingerprint)) {
        return find_by_fingerprint(registry, context, function, fingerprint, model);
    }
    for (i = 0; i < kShippedModelCount; ++i) {
        if (strlen(kShippedModels[i].name) == length &&
            memcmp(kShippedModels[i].name, text, length) == 0) {
            *model = shipped_at(registry, context, i);
            return *model != NULL;
        }
    }
    report_formatted(context,
                     sqlite3_mprintf("%s: the model %Q is neither a shipped model's name nor a "
                                     "fingerprint (8 hexadecimal digits): a model file is read by "
                                     "wordcode_register(path), which gives the fingerprint to "
                                     "name it by",
                                     function, text));
    return 0;
}

/* The next line of a model's text that is not a comment: its bytes
 * without the line's end. Returns 0 at the end of the text. */
static int next_row(const char** at, const char* end, const char** row, size_t* length) {
    while (*at < end) {
        const char* start = *at;
        const char* newline = memchr(start, '\n', (size_t)(end - start));
        const char* stop = newline == NULL ? end : newline;
        *at = newline == NULL ? end : newline + 1;
        if (stop > start && stop[-1] == '\r') {
            --stop;
        }
        if (start < stop && *start == '#') {
            continue;
        }
        *row = start;
        *length = (size_t)(stop - start);
        return 1;
    }
    return 0;
}

/* Two files hold the same table when their lines other than comments are
 * the same: what the same fingerprint says only with a small chance. */
static int same_table(const char* a, size_t a_length, const char* b, size_t b_length) {
    const char* a_end = a + a_length;
    const char* b_end = b + b_length;
    for (;;) {
        const char* a_row = NULL;
        const char* b_row = NULL;
        size_t a_row_length = 0;
        size_t b_row_length = 0;
        const int a_more = next_row(&a, a_end, &a_row, &a_row_length);
        const int b_more = next_row(&b, b_end, &b_row, &b_row_length);
        if (!a_more || !b_more) {
            return a_more == b_more;
        }
        if (a_row_length != b_row_length || memcmp(a_row, b_row, a_row_length) != 0) {
            return 0;
        }
    }
}

/* The whole file, in memory from sqlite3_malloc; null when it cannot be
 * read (*length 0) or memory ran out (*length 1). */
static char* read_file(const char* path, size_t* length) {
    FILE* file = fopen(path, "rb");
    char* text = NULL;
    size_t size = 0;
    char chunk[4096];
    *length = 0;
    if (file == NULL) {
        return NULL;
    }
    for (;;) {
        const size_t got = fread(chunk, 1, sizeof chunk, file);
        char* grown;
        if (got == 0) {
            break;
        }
        grown = sqlite3_realloc64(text, size + got + 1);
        if (grown == NULL) {
            sqlite3_free(text);
            fclose(file);
            *length = 1;
            return NULL;
        }
        text = grown;
        memcpy(text + size, chunk, got);
        size += got;
    }
    if (ferror(file)) {
        sqlite3_free(text);
        fclose(file);
        return NULL;
    }
    fclose(file);
    if (text == NULL) {
        text = sqlite3_malloc(1);
        if (text == NULL) {
            *length = 1;
            return NULL;
        }
    }
    *length = size;
    return text;
}

/* Reads and parses the file; 0 after setting the function's error, the
 * loader's message. */
static int load(sqlite3_context* context, const char* path, wordcode_model** model, char** text,
                size_t* length) {
    char error[kErrorCapacity];
    int status;
    *text = read_file(path, length);
    if (*text == NULL) {
        if (*length == 1) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
        /* The loader gives the message that wordcode gives for this file. */
        status = wordcode_model_load(path, model, error, sizeof error);
        if (status == WORDCODE_OK) {
            wordcode_model_free(*model);
            sqlite3_snprintf(sizeof error, error, "%s: the file cannot be read", path);
        }
        report_load(context, status == WORDCODE_OK ? WORDCODE_ERROR_MODEL : status, error);
        return 0;
    }
    status = wordcode_model_parse(*text, *length, path, model, error, sizeof error);
    if (status != WORDCODE_OK) {
        sqlite3_free(*text);
        report_load(context, status, error);
        return 0;
    }
    return 1;
}

/* 1 when the model may be registered by its fingerprint: -1 when that
 * table has it already (shipped or registered), 0 after setting the
 * function's error when another table has it. */
static int fingerprint_free(model_registry* registry, sqlite3_context* context, const char* path,
                            uint32_t fingerprint, const char* text, size_t length) {
    const registered_model* registered = registered_of(registry, fingerprint);
    const char* whose = "registered in this connection";
    long shipped;
    if (registered != NULL) {
        if (same_table(registered->text, registered->length, text, length)) {
            return -1;
        }
    } else {
        shipped = shipped_of_fingerprint(registry, context, fingerprint);
        if (shipped == -2) {
            return 0;
        }
        if (shipped == -1) {
            return 1;
        }
        if (same_table(kShippedModels[shipped].text, kShippedModels[shipped].length, text,
                       length)) {
            return -1;
        }
        whose = "shipped";
    }
    report_formatted(context, sqlite3_mprintf("wordcode_register: %s has the fingerprint %08X of "
                                              "another model, %s",
                                              path, (unsigned)fingerprint, whose));
    return 0;
}

int model_registry_add(model_registry* registry, sqlite3_context* context, sqlite3_value* path,
                       uint32_t* fingerprint) {
    const char* name = (const char*)sqlite3_value_text(path);
    wordcode_model* model = NULL;
    char* text = NULL;
    size_t length = 0;
    registered_model* grown;
    int free_to_add;
    if (name == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    /* A path with a NUL in it would name another file than it shows. */
    if (strlen(name) != (size_t)sqlite3_value_bytes(path)) {
        sqlite3_result_error(context, "wordcode_register: the model's path holds a NUL byte", -1);
        return 0;
    }
    if (!load(context, name, &model, &text, &length)) {
        return 0;
    }
    *fingerprint = wordcode_model_fingerprint(model);
    free_to_add = fingerprint_free(registry, context, name, *fingerprint, text, length);
    if (free_to_add != 1) {
        wordcode_model_free(model);
        sqlite3_free(text);
        return free_to_add != 0;
    }
    grown = sqlite3_realloc64(registry->registered, (registry->count + 1) * sizeof *grown);
    if (grown == NULL) {
        wordcode_model_free(model);
        sqlite3_free(text);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    registry->registered = grown;
    grown[registry->count].fingerprint = *fingerprint;
    grown[registry->count].model = model;
    grown[registry->count].text = text;
    grown[registry->count].length = length;
    ++registry->count;
    return 1;
}
