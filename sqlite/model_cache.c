/* The per-connection cache of loaded models. SQLite calls a connection's
 * functions one at a time, so it needs no lock; a model is used only
 * within one function call, so giving one up never pulls it from under a
 * caller. */
#include "model_cache.h"

#include <string.h>

SQLITE_EXTENSION_INIT3

/* Enough for the few models one schema uses; more files only cost loads. */
enum { kCacheSlots = 4 };
/* The loader's message names the file, so it has room for a long path. */
enum { kErrorCapacity = 4096 };

typedef struct {
    char* path; /* null when the slot is free */
    wordcode_model* model;
    sqlite3_uint64 last_use;
} cache_slot;

struct model_cache {
    int holds;
    sqlite3_uint64 uses;
    cache_slot slots[kCacheSlots];
};

model_cache* model_cache_new(void) {
    model_cache* cache = sqlite3_malloc(sizeof *cache);
    if (cache != NULL) {
        memset(cache, 0, sizeof *cache);
    }
    return cache;
}

void model_cache_hold(model_cache* cache) {
    ++cache->holds;
}

static void free_slot(cache_slot* slot) {
    wordcode_model_free(slot->model);
    sqlite3_free(slot->path);
    slot->path = NULL;
    slot->model = NULL;
}

void model_cache_release(void* pointer) {
    model_cache* cache = pointer;
    int i;
    if (--cache->holds > 0) {
        return;
    }
    for (i = 0; i < kCacheSlots; ++i) {
        free_slot(&cache->slots[i]);
    }
    sqlite3_free(cache);
}

static cache_slot* slot_of(model_cache* cache, const char* path) {
    int i;
    for (i = 0; i < kCacheSlots; ++i) {
        if (cache->slots[i].path != NULL && strcmp(cache->slots[i].path, path) == 0) {
            return &cache->slots[i];
        }
    }
    return NULL;
}

/* A free slot, else the least recently used one, emptied. */
static cache_slot* slot_to_fill(model_cache* cache) {
    cache_slot* chosen = &cache->slots[0];
    int i;
    for (i = 0; i < kCacheSlots; ++i) {
        if (cache->slots[i].path == NULL) {
            return &cache->slots[i];
        }
        if (cache->slots[i].last_use < chosen->last_use) {
            chosen = &cache->slots[i];
        }
    }
    free_slot(chosen);
    return chosen;
}

/* Loads the file into a slot; 0 after setting the function's error. */
static cache_slot* load(model_cache* cache, sqlite3_context* context, const char* path,
                        size_t length) {
    char error[kErrorCapacity];
    wordcode_model* model = NULL;
    char* copy;
    cache_slot* slot;
    const int status = wordcode_model_load(path, &model, error, sizeof error);
    if (status != WORDCODE_OK) {
        if (status == WORDCODE_ERROR_MEMORY) {
            sqlite3_result_error_nomem(context);
        } else {
            sqlite3_result_error(context, error, -1);
        }
        return NULL;
    }
    copy = sqlite3_malloc64(length + 1);
    if (copy == NULL) {
        wordcode_model_free(model);
        sqlite3_result_error_nomem(context);
        return NULL;
    }
    memcpy(copy, path, length + 1);
    slot = slot_to_fill(cache);
    slot->path = copy;
    slot->model = model;
    return slot;
}

int model_cache_find(model_cache* cache, sqlite3_context* context, sqlite3_value* path,
                     const wordcode_model** model) {
    const char* text = (const char*)sqlite3_value_text(path);
    const size_t length = (size_t)sqlite3_value_bytes(path);
    cache_slot* slot;
    if (text == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    /* A path with a NUL in it would name another file than it shows. */
    if (strlen(text) != length) {
        sqlite3_result_error(context, "the model's path holds a NUL byte", -1);
        return 0;
    }
    slot = slot_of(cache, text);
    if (slot == NULL) {
        slot = load(cache, context, text, length);
        if (slot == NULL) {
            return 0;
        }
    }
    slot->last_use = ++cache->uses;
    *model = slot->model;
    return 1;
}
