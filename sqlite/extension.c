/* The SQLite extension's entry point: registers the SQL functions on a
 * connection, with one model cache that they share and that goes when the
 * connection closes. */
#include <sqlite3ext.h>

#include "functions.h"
#include "model_cache.h"

SQLITE_EXTENSION_INIT1

/* Without a model argument a function depends on its arguments alone, so
 * that a schema may use it (indexes, generated columns, CHECK). With one it
 * reads a file, so only SQL written directly may call it: no view or
 * trigger planted in a database can make it read a file. It is still
 * deterministic within a connection, which keeps the model once loaded. */
#define PURE (SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS)
#define READS_FILE (SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY)

typedef struct {
    const char* name;
    int arguments;
    int flags;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
} sql_function;

static const sql_function kFunctions[] = {
    {"wordcode_encode", 1, PURE, sql_encode},
    {"wordcode_encode", 2, READS_FILE, sql_encode},
    {"wordcode_decode", 1, PURE, sql_decode},
    {"wordcode_decode", 2, READS_FILE, sql_decode},
    {"wordcode_exact", 1, PURE, sql_exact},
    {"wordcode_exact", 2, READS_FILE, sql_exact},
    {"wordcode_fits", 1, PURE, sql_fits},
    {"wordcode_fits", 2, READS_FILE, sql_fits},
    {"wordcode_hex", 1, PURE, sql_hex},
    {"wordcode_fingerprint", 0, PURE, sql_fingerprint},
    {"wordcode_fingerprint", 1, READS_FILE, sql_fingerprint},
};

/* The name SQLite derives from the file name wordcode.so. */
int sqlite3_wordcode_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    model_cache* cache;
    size_t i;
    SQLITE_EXTENSION_INIT2(api);
    (void)error;
    cache = model_cache_new();
    if (cache == NULL) {
        return SQLITE_NOMEM;
    }
    /* Each function holds the cache, so that it lasts while any of them is
     * registered, whichever is dropped or replaced first. */
    model_cache_hold(cache);
    for (i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i) {
        const sql_function* f = &kFunctions[i];
        int status;
        model_cache_hold(cache);
        status = sqlite3_create_function_v2(db, f->name, f->arguments, f->flags, cache, f->function,
                                            NULL, NULL, model_cache_release);
        if (status != SQLITE_OK) {
            model_cache_release(cache);
            return status;
        }
    }
    model_cache_release(cache);
    return SQLITE_OK;
}
