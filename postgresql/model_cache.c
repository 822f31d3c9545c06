/* Models by name or by text, loaded on first use and kept: a backend is one
 * thread, and its queries call the functions once a row, so a model is
 * looked up far more often than it is loaded. An entry is keyed by the whole
 * argument, found by its hash and then compared byte for byte, so that no
 * argument ever gets another's model. The cache is bounded; the least
 * recently used model makes room. */
#include "model_cache.h"

#include <stdio.h>
#include <string.h>

#include "common/hashfn.h"
#include "miscadmin.h"
#include "utils/memutils.h"

enum {
    kCachedModels = 8,
    kLongestName = 255,
    kMessageCapacity = MAXPGPATH + 512 /* the path and the loader's reason */
};

/* What a model's text stands for in the loader's messages, as a file's name. */
static const char kTextName[] = "model-text";

typedef struct {
    char* key; /* the argument's bytes, in TopMemoryContext; null for a free slot */
    size_t length;
    uint32 hash;
    wordcode_model* model;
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
                                  "server's share directory under wordcode/; any "
                                  "argument that holds a newline is a model's text.")));
    }
}

/* The model, or an SQL error for the loader's status and message. */
static wordcode_model* loaded(int status, wordcode_model* model, const char* message) {
    if (status == WORDCODE_ERROR_MEMORY) {
        ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    }
    if (status != WORDCODE_OK) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", message)));
    }
    return model;
}

/* Loads the model file of a checked name. */
static wordcode_model* load_named_model(const char* name, size_t length) {
    char share[MAXPGPATH];
    char path[MAXPGPATH];
    char message[kMessageCapacity];
    wordcode_model* model = NULL;
    int status;
    get_share_path(my_exec_path, share);
    if (snprintf(path, sizeof path, "%s/wordcode/%.*s", share, (int)length, name) >=
        (int)sizeof path) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("the path of model \"%.*s\" is too long", (int)length, name)));
    }
    status = wordcode_model_load(path, &model, message, sizeof message);
    return loaded(status, model, message);
}

static wordcode_model* parse_model_text(const char* text, size_t length) {
    char message[kMessageCapacity];
    wordcode_model* model = NULL;
    /* The status first: the model is set by the call. */
    const int status =
        wordcode_model_parse(text, length, kTextName, &model, message, sizeof message);
    return loaded(status, model, message);
}

static wordcode_model* load_model(const char* bytes, size_t length) {
    if (memchr(bytes, '\n', length) != NULL) {
        return parse_model_text(bytes, length);
    }
    check_model_name(bytes, length);
    return load_named_model(bytes, length);
}

/* The slot to load into: a free one, else the least recently used. */
static CachedModel* slot_to_fill(void) {
    CachedModel* oldest = &cached[0];
    int i;
    for (i = 0; i < kCachedModels; ++i) {
        if (cached[i].key == NULL) {
            return &cached[i];
        }
        if (cached[i].last_use < oldest->last_use) {
            oldest = &cached[i];
        }
    }
    return oldest;
}

static CachedModel* cached_model(const char* bytes, size_t length, uint32 hash) {
    int i;
    for (i = 0; i < kCachedModels; ++i) {
        CachedModel* slot = &cached[i];
        if (slot->key != NULL && slot->hash == hash && slot->length == length &&
            memcmp(slot->key, bytes, length) == 0) {
            return slot;
        }
    }
    return NULL;
}

const wordcode_model* wordcode_pg_model(const text* argument) {
    const char* bytes = VARDATA_ANY(argument);
    const size_t length = VARSIZE_ANY_EXHDR(argument);
    const uint32 hash = hash_bytes((const unsigned char*)bytes, (int)length);
    CachedModel* slot = cached_model(bytes, length, hash);
    if (slot == NULL) {
        /* Loaded, and its key copied, before the slot is emptied, so that a
         * failed load leaves the cache whole. */
        wordcode_model* model = load_model(bytes, length);
        char* key = MemoryContextAllocExtended(TopMemoryContext, length + 1, MCXT_ALLOC_NO_OOM);
        if (key == NULL) {
            wordcode_model_free(model);
            ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
        }
        memcpy(key, bytes, length);
        slot = slot_to_fill();
        if (slot->key != NULL) {
            pfree(slot->key);
            wordcode_model_free(slot->model);
        }
        slot->key = key;
        slot->length = length;
        slot->hash = hash;
        slot->model = model;
    }
    slot->last_use = ++uses;
    return slot->model;
}
