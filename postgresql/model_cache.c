/* Models by name, loaded on first use and kept: a backend is one thread, and
 * its queries call the functions once a row, so a model is looked up far
 * more often than it is loaded. The cache is bounded; the least recently
 * used model makes room. */
#include "model_cache.h"

#include <stdio.h>
#include <string.h>

#include "miscadmin.h"

enum {
    kCachedModels = 8,
    kLongestName = 255,
    kMessageCapacity = MAXPGPATH + 512 /* the path and the loader's reason */
};

typedef struct {
    char name[kLongestName + 1];
    size_t length;
    wordcode_model* model; /* null for a free slot */
    uint64 last_use;
} CachedModel;

static CachedModel cached[kCachedModels];
static uint64 uses;

/* Letters, digits, '-', '_' and '.', and not dots alone (nor empty): a file
 * name in one directory, never a path or the directory itself. */
static bool is_model_name(const char* name, size_t length) {
    bool other_than_dots = false;
    size_t i;
    for (i = 0; i < length; ++i) {
        const char c = name[i];
        const bool letter_or_digit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit && c != '-' && c != '_' && c != '.') {
            return false;
        }
        other_than_dots = other_than_dots || c != '.';
    }
    return other_than_dots;
}

static void check_model_name(const char* name, size_t length) {
    if (length > kLongestName) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("model name is longer than %d bytes", kLongestName)));
    }
    if (!is_model_name(name, length)) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("invalid model name \"%.*s\"", (int)length, name),
                        errdetail("A model name holds letters, digits, \"-\", \"_\" and \".\" "
                                  "only, not dots alone: the name of a file in the "
                                  "server's share directory under wordcode/.")));
    }
}

/* Loads the model file of a checked name, or raises the loader's message. */
static wordcode_model* load_model(const char* name) {
    char share[MAXPGPATH];
    char path[MAXPGPATH];
    char message[kMessageCapacity];
    wordcode_model* model = NULL;
    int status;
    get_share_path(my_exec_path, share);
    if (snprintf(path, sizeof path, "%s/wordcode/%s", share, name) >= (int)sizeof path) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("the path of model \"%s\" is too long", name)));
    }
    status = wordcode_model_load(path, &model, message, sizeof message);
    if (status == WORDCODE_ERROR_MEMORY) {
        ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    }
    if (status != WORDCODE_OK) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", message)));
    }
    return model;
}

/* The slot to load into: a free one, else the least recently used. */
static CachedModel* slot_to_fill(void) {
    CachedModel* oldest = &cached[0];
    int i;
    for (i = 0; i < kCachedModels; ++i) {
        if (cached[i].model == NULL) {
            return &cached[i];
        }
        if (cached[i].last_use < oldest->last_use) {
            oldest = &cached[i];
        }
    }
    return oldest;
}

const wordcode_model* wordcode_pg_named_model(const text* name) {
    const char* bytes = VARDATA_ANY(name);
    const size_t length = VARSIZE_ANY_EXHDR(name);
    CachedModel* slot;
    int i;
    for (i = 0; i < kCachedModels; ++i) {
        slot = &cached[i];
        if (slot->model != NULL && slot->length == length &&
            memcmp(slot->name, bytes, length) == 0) {
            slot->last_use = ++uses;
            return slot->model;
        }
    }
    check_model_name(bytes, length);
    slot = slot_to_fill();
    {
        /* Loaded before the slot is emptied, so that a failed load leaves the cache whole. */
        char wanted[kLongestName + 1];
        wordcode_model* model;
        memcpy(wanted, bytes, length);
        wanted[length] = '\0';
        model = load_model(wanted);
        wordcode_model_free(slot->model);
        memcpy(slot->name, wanted, length + 1);
        slot->length = length;
        slot->model = model;
        slot->last_use = ++uses;
    }
    return slot->model;
}
