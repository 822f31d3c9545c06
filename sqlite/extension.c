/* The SQLite extension's entry point: registers the SQL functions on a
 * connection, with one model registry that they share and that goes when
 * the connection closes. */
#include <sqlite3ext.h>

#include "functions.h"
#include "model_registry.h"

SQLITE_EXTENSION_INIT1

/* A model argument is a shipped model's name or a fingerprint, which
 * stands for one table only (a second table of it is an error wherever it
 * meets the first), so every coding function depends on its arguments
 * alone and a schema may use it (indexes, generated columns, CHECK,
 * views, triggers). wordcode_register reads a file and wordcode_add_model
 * writes the database, so only SQL written directly may call them: SQLite
 * refuses them to a view, a trigger or a generated column (not to a CHECK
 * constraint before 3.41, hence the register's bounded, regular-file-only
 * read). */
#define PURE (SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS)
#define DIRECT_ONLY (SQLITE_UTF8 | SQLITE_DIRECTONLY)

typedef struct {
    const char* name;
    int arguments;
    int flags;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
} sql_function;

static const sql_function kFunctions[] = {
    {"wordcode_encode", 1, PURE, sql_encode},
    {"wordcode_encode", 2, PURE, sql_encode},
    {"wordcode_decode", 1, PURE, sql_decode},
    {"wordcode_decode", 2, PURE, sql_decode},
    {"wordcode_exact", 1, PURE, sql_exact},
    {"wordcode_exact", 2, PURE, sql_exact},
    {"wordcode_fits", 1, PURE, sql_fits},
    {"wordcode_fits", 2, PURE, sql_fits},
    {"wordcode_hex", 1, PURE, sql_hex},
    {"wordcode_fingerprint", 0, PURE, sql_fingerprint},
    {"wordcode_fingerprint", 1, PURE, sql_fingerprint},
    {"wordcode_code", 1, PURE, sql_code},
    {"wordcode_register", 1, DIRECT_ONLY, sql_register},
    {"wordcode_add_model", 1, DIRECT_ONLY, sql_add_model},
};

/* The name SQLite derives from the file name wordcode.so. */
int sqlite3_wordcode_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    model_registry* registry;
    size_t i;
    SQLITE_EXTENSION_INIT2(api);
    (void)error;
    registry = model_registry_new();
    if (registry == NULL) {
        return SQLITE_NOMEM;
    }
    /* Each function holds the registry, so that it lasts while any of them is
     * registered, whichever is dropped or replaced first. */
    model_registry_hold(registry);
    for (i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i) {
        const sql_function* f = &kFunctions[i];
        int status;
        model_registry_hold(registry);
        status = sqlite3_create_function_v2(db, f->name, f->arguments, f->flags, registry,
                                            f->function, NULL, NULL, model_registry_release);
        if (status != SQLITE_OK) {
            model_registry_release(registry);
            return status;
        }
    }
    model_registry_release(registry);
    return SQLITE_OK;
}
