/* The models that one connection has loaded, by path: each file is read
 * once and kept, a few at most, the least recently used given up first. */
#ifndef WORDCODE_SQLITE_MODEL_CACHE_H
#define WORDCODE_SQLITE_MODEL_CACHE_H

#include <sqlite3ext.h>

#include <wordcode/wordcode.h>

typedef struct model_cache model_cache;

/* A new, empty cache that nothing holds yet; null when memory ran out. */
model_cache* model_cache_new(void);

/* One more function holds the cache. Each sqlite3_create_function_v2 that
 * is given it takes a hold first, since SQLite calls the destructor once for
 * each function, also for one that failed to register. */
void model_cache_hold(model_cache* cache);

/* The destructor given to SQLite: drops a hold, and frees the cache and its
 * models when it was the last. */
void model_cache_release(void* cache);

/* *model = the model of the file whose path is the text of path, loaded
 * now unless the cache has it. Returns 0 after setting the function's
 * error: the loader's message ("FILE:LINE: REASON"), or running out of
 * memory. */
int model_cache_find(model_cache* cache, sqlite3_context* context, sqlite3_value* path,
                     const wordcode_model** model);

#endif /* WORDCODE_SQLITE_MODEL_CACHE_H */
