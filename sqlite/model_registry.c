/* The per-connection registry of models. SQLite calls a connection's
 * functions one at a time, so it needs no lock. A model, once known here
 * (registered from a file, or read from the database), stays until the
 * connection closes: the pointers handed out stay valid, and a fingerprint
 * keeps in this connection the table it first had. */
#define _POSIX_C_SOURCE 200809L

#include "model_registry.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "arguments.h"
#include "shipped_models.h"

SQLITE_EXTENSION_INIT3

/* The loader's message names the file, so it has room for a long path. */
enum { kErrorCapacity = 4096 };
enum { kFingerprintDigits = 8 };
/* The loader's bound on a model file (kMaxModelFileBytes, model/model.h):
 * no more is read, from a file or from a row, before it is refused. */
enum { kMaxModelBytes = 1 << 20 };
/* A path is shown whole up to this, cut after it: PATH_MAX is 4096. */
enum { kShownPathBytes = 256 };

/* Where the other table of a fingerprint is, as a twin's message says. */
static const char kShipped[] = "a shipped model";
static const char kStoredHere[] = "stored in this database";
static const char kRegisteredHere[] = "registered in this connection";
static const char kInUse[] = "in use in this session";

/* The name a model's text has in the loader's messages. */
static const char kTextName[] = "model-text";

typedef enum { kRegistered, kStored } model_origin;

typedef struct {
    uint32_t fingerprint;
    model_origin origin;
    wordcode_model* model;
    /* Stored: the row's bytes as read, so that a later read of the same
     * bytes needs no parse. Null when registered. */
    char* text;
    size_t length;
} known_model;

struct model_registry {
    int holds;
    /* Set while wordcode_models is read: a function that the read itself
     * calls (a hostile schema may try) is refused rather than recursing. */
    int reading;
    wordcode_model** shipped; /* kShippedModelCount, each parsed when first named */
    known_model* known;       /* at most one for each fingerprint */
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
        wordcode_model_free(registry->known[i].model);
        sqlite3_free(registry->known[i].text);
    }
    sqlite3_free(registry->shipped);
    sqlite3_free(registry->known);
    sqlite3_free(registry);
}

static void report_formatted(sqlite3_context* context, char* message) {
    if (message == NULL) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
}

/* Sets the function's error for a failed load or parse. */
static void report_load(sqlite3_context* context, int status, const char* error) {
    if (status == WORDCODE_ERROR_MEMORY) {
        sqlite3_result_error_nomem(context);
    } else {
        sqlite3_result_error(context, error, -1);
    }
}

static void report_twin(sqlite3_context* context, const char* function, uint32_t fingerprint,
                        const char* where) {
    report_formatted(context, sqlite3_mprintf("%s: another table has the fingerprint %08X (%s): "
                                              "a fingerprint names one table only",
                                              function, (unsigned)fingerprint, where));
}

static void report_unknown(sqlite3_context* context, const char* function, uint32_t fingerprint) {
    report_formatted(
        context, sqlite3_mprintf("%s: no model of fingerprint %08X is shipped or stored in this "
                                 "database, or registered in this connection: store it first "
                                 "with wordcode_add_model(text)",
                                 function, (unsigned)fingerprint));
}

/* A stored row that is not what its fingerprint says: why follows. */
static void report_stored(sqlite3_context* context, const char* function, uint32_t fingerprint,
                          const char* why) {
    report_formatted(context, sqlite3_mprintf("%s: the model stored under fingerprint %08X in "
                                              "wordcode_models %s",
                                              function, (unsigned)fingerprint, why));
}

/* An SQLite error met while reading or writing wordcode_models. Its
 * message may quote a hostile schema's names, so it is shown escaped. */
static void report_database(sqlite3_context* context, const char* function, int status) {
    const char* error = sqlite3_errmsg(sqlite3_context_db_handle(context));
    char* shown;
    if (status == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(context);
        return;
    }
    shown = shown_text(error, strlen(error), kShownPathBytes, 0);
    report_formatted(context, shown == NULL
                                  ? NULL
                                  : sqlite3_mprintf("%s: wordcode_models: %s", function, shown));
    sqlite3_free(shown);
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

static known_model* known_of(model_registry* registry, uint32_t fingerprint) {
    size_t i;
    for (i = 0; i < registry->count; ++i) {
        if (registry->known[i].fingerprint == fingerprint) {
            return &registry->known[i];
        }
    }
    return NULL;
}

/* Keeps the model (and its text, which may be null) in the registry,
 * which then owns both; 0 after setting the error, both freed. */
static int keep(model_registry* registry, sqlite3_context* context, model_origin origin,
                wordcode_model* model, char* text, size_t length) {
    known_model* grown =
        sqlite3_realloc64(registry->known, (registry->count + 1) * sizeof *registry->known);
    if (grown == NULL) {
        wordcode_model_free(model);
        sqlite3_free(text);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    registry->known = grown;
    grown[registry->count].fingerprint = wordcode_model_fingerprint(model);
    grown[registry->count].origin = origin;
    grown[registry->count].model = model;
    grown[registry->count].text = text;
    grown[registry->count].length = length;
    ++registry->count;
    return 1;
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

/* Steps a statement of a read or write of wordcode_models; SQLITE_ROW,
 * SQLITE_DONE, or another status after setting the function's error. */
static int step(sqlite3_context* context, const char* function, sqlite3_stmt* statement) {
    const int status = sqlite3_step(statement);
    if (status != SQLITE_ROW && status != SQLITE_DONE) {
        report_database(context, function, status);
    }
    return status;
}

/* *present = whether main.wordcode_models exists. A database from
 * elsewhere may make it anything, so anything but a plain table of the
 * two columns (no view, no virtual table, no generated column, a rowid
 * for the bounded read; a CREATE that merely mentions WITHOUT ROWID is
 * refused too, on the safe side) is an error. Returns 0 after setting the function's error. */
static int stored_table(sqlite3_context* context, const char* function, int* present) {
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* statement = NULL;
    int sound = 1;
    int columns = 0;
    int status;
    *present = 0;
    status = sqlite3_prepare_v2(db,
                                "SELECT type = 'table' AND rootpage > 0 AND"
                                " sql NOT LIKE 'CREATE VIRTUAL%' AND sql NOT LIKE '%WITHOUT%ROWID%'"
                                " FROM main.sqlite_master"
                                " WHERE type IN ('table', 'view') AND"
                                " name = 'wordcode_models' COLLATE NOCASE",
                                -1, &statement, NULL);
    if (status != SQLITE_OK) {
        report_database(context, function, status);
        return 0;
    }
    while ((status = step(context, function, statement)) == SQLITE_ROW) {
        *present = 1;
        sound = sound && sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE) {
        return 0;
    }
    if (!*present) {
        return 1;
    }
    if (sound) {
        status = sqlite3_prepare_v2(db,
                                    "SELECT lower(name) IN ('fingerprint', 'model') AND hidden = 0"
                                    " FROM pragma_table_xinfo('wordcode_models', 'main')",
                                    -1, &statement, NULL);
        if (status != SQLITE_OK) {
            report_database(context, function, status);
            return 0;
        }
        while ((status = step(context, function, statement)) == SQLITE_ROW) {
            ++columns;
            sound = sound && sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE) {
            return 0;
        }
    }
    if (!sound || columns != 2) {
        report_formatted(context, sqlite3_mprintf("%s: main.wordcode_models is not a plain table "
                                                  "of the columns fingerprint and model, so no "
                                                  "model is read from it",
                                                  function));
        return 0;
    }
    return 1;
}

/* *text = the bytes of the row's model (from sqlite3_malloc, NUL after
 * them), its size checked before it is read. Returns 0 after setting the
 * function's error. */
static int read_row(sqlite3_context* context, const char* function, uint32_t fingerprint,
                    sqlite3_int64 row, char** text, size_t* length) {
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_blob* blob = NULL;
    sqlite3_stmt* statement = NULL;
    const void* bytes;
    int size;
    int status = sqlite3_blob_open(db, "main", "wordcode_models", "model", row, 0, &blob);
    if (status != SQLITE_OK) {
        sqlite3_blob_close(blob);
        report_database(context, function, status);
        return 0;
    }
    size = sqlite3_blob_bytes(blob);
    sqlite3_blob_close(blob);
    if (size <= kMaxModelBytes) {
        status = sqlite3_prepare_v2(db, "SELECT model FROM main.wordcode_models WHERE rowid = ?1",
                                    -1, &statement, NULL);
        if (status != SQLITE_OK) {
            report_database(context, function, status);
            return 0;
        }
        sqlite3_bind_int64(statement, 1, row);
        status = step(context, function, statement);
        if (status != SQLITE_ROW) {
            sqlite3_finalize(statement);
            if (status == SQLITE_DONE) {
                report_stored(context, function, fingerprint, "is gone while it was read");
            }
            return 0;
        }
        /* Text comes as UTF-8 whatever the database's encoding. */
        bytes = sqlite3_column_type(statement, 0) == SQLITE_BLOB
                    ? sqlite3_column_blob(statement, 0)
                    : (const void*)sqlite3_column_text(statement, 0);
        size = sqlite3_column_bytes(statement, 0);
        if (size <= kMaxModelBytes) {
            *text = sqlite3_malloc(size + 1);
            if (*text == NULL || (bytes == NULL && size > 0)) {
                sqlite3_free(*text);
                sqlite3_finalize(statement);
                sqlite3_result_error_nomem(context);
                return 0;
            }
            if (size > 0) {
                memcpy(*text, bytes, (size_t)size);
            }
            (*text)[size] = '\0';
            *length = (size_t)size;
        }
        sqlite3_finalize(statement);
    }
    if (size > kMaxModelBytes) {
        report_stored(context, function, fingerprint,
                      "is not a sound model: model-text: too large for a model file (over 1 MiB)");
        return 0;
    }
    return 1;
}

/* Parses a stored row's text; null after setting the function's error
 * when it is not a sound model of that fingerprint. */
static wordcode_model* parse_row(sqlite3_context* context, const char* function,
                                 uint32_t fingerprint, const char* text, size_t length) {
    char error[kErrorCapacity];
    wordcode_model* model = NULL;
    const int status = wordcode_model_parse(text, length, kTextName, &model, error, sizeof error);
    char why[kErrorCapacity + 32];
    if (status == WORDCODE_ERROR_MEMORY) {
        sqlite3_result_error_nomem(context);
        return NULL;
    }
    if (status != WORDCODE_OK) {
        sqlite3_snprintf(sizeof why, why, "is not a sound model: %s", error);
        report_stored(context, function, fingerprint, why);
        return NULL;
    }
    if (wordcode_model_fingerprint(model) != fingerprint) {
        sqlite3_snprintf(sizeof why, why, "gives fingerprint %08X",
                         (unsigned)wordcode_model_fingerprint(model));
        report_stored(context, function, fingerprint, why);
        wordcode_model_free(model);
        return NULL;
    }
    return model;
}

/* What the database stores under fingerprint, every row of it read and
 * checked: each must be a sound model of that fingerprint and of one
 * table, that of reference when there is one (else a twin, whose other
 * table is where). known, when not null, is the reference's entry, whose
 * text spares the parse of a row of the same bytes. Sets *rows to the
 * number of rows, and, when there is no reference and a row, *parsed to
 * its model and *text to its bytes, both the caller's. Returns 0 after
 * setting the function's error. */
static int check_stored(sqlite3_context* context, const char* function, uint32_t fingerprint,
                        const wordcode_model* reference, const char* where,
                        const known_model* known, int* rows, wordcode_model** parsed, char** text,
                        size_t* length) {
    sqlite3_stmt* statement = NULL;
    char digits[kFingerprintDigits + 1];
    int present = 0;
    int status;
    int sound = 1;
    *rows = 0;
    *parsed = NULL;
    *text = NULL;
    *length = 0;
    if (!stored_table(context, function, &present)) {
        return 0;
    }
    if (!present) {
        return 1;
    }
    status = sqlite3_prepare_v2(sqlite3_context_db_handle(context),
                                "SELECT rowid, typeof(model) FROM main.wordcode_models"
                                " WHERE upper(fingerprint) = ?1",
                                -1, &statement, NULL);
    if (status != SQLITE_OK) {
        report_database(context, function, status);
        return 0;
    }
    sqlite3_snprintf(sizeof digits, digits, "%08X", (unsigned)fingerprint);
    sqlite3_bind_text(statement, 1, digits, kFingerprintDigits, SQLITE_TRANSIENT);
    while (sound && (status = step(context, function, statement)) == SQLITE_ROW) {
        const char* type = (const char*)sqlite3_column_text(statement, 1);
        char* bytes = NULL;
        size_t size = 0;
        wordcode_model* model;
        const wordcode_model* against = reference != NULL ? reference : *parsed;
        ++*rows;
        if (type == NULL || (strcmp(type, "text") != 0 && strcmp(type, "blob") != 0)) {
            char why[64];
            sqlite3_snprintf(sizeof why, why, "is not a model's text but %s",
                             type == NULL ? "?" : type);
            report_stored(context, function, fingerprint, why);
            sound = 0;
            break;
        }
        if (!read_row(context, function, fingerprint, sqlite3_column_int64(statement, 0), &bytes,
                      &size)) {
            sound = 0;
            break;
        }
        if (known != NULL && known->text != NULL && known->length == size &&
            memcmp(known->text, bytes, size) == 0) {
            sqlite3_free(bytes);
            continue;
        }
        model = parse_row(context, function, fingerprint, bytes, size);
        if (model == NULL) {
            sqlite3_free(bytes);
            sound = 0;
            break;
        }
        if (against == NULL) {
            *parsed = model;
            *text = bytes;
            *length = size;
            continue;
        }
        sqlite3_free(bytes);
        if (!wordcode_model_same_table(against, model)) {
            report_twin(context, function, fingerprint, reference != NULL ? where : kStoredHere);
            sound = 0;
        }
        wordcode_model_free(model);
    }
    sqlite3_finalize(statement);
    if (sound && status == SQLITE_DONE) {
        return 1;
    }
    wordcode_model_free(*parsed);
    sqlite3_free(*text);
    *parsed = NULL;
    *text = NULL;
    return 0;
}

/* check_stored, refusing to run inside itself. */
static int read_stored(model_registry* registry, sqlite3_context* context, const char* function,
                       uint32_t fingerprint, const wordcode_model* reference, const char* where,
                       const known_model* known, int* rows, wordcode_model** parsed, char** text,
                       size_t* length) {
    int read;
    if (registry->reading) {
        report_formatted(context, sqlite3_mprintf("%s: called while wordcode_models is read, "
                                                  "which takes no model from inside itself",
                                                  function));
        return 0;
    }
    registry->reading = 1;
    read = check_stored(context, function, fingerprint, reference, where, known, rows, parsed, text,
                        length);
    registry->reading = 0;
    return read;
}

static int find_by_fingerprint(model_registry* registry, sqlite3_context* context,
                               const char* function, uint32_t fingerprint,
                               const wordcode_model** model) {
    const known_model* known = known_of(registry, fingerprint);
    const long shipped = shipped_of_fingerprint(registry, context, fingerprint);
    const wordcode_model* reference = NULL;
    const char* where = NULL;
    wordcode_model* parsed = NULL;
    char* text = NULL;
    size_t length = 0;
    int rows = 0;
    if (shipped == -2) {
        return 0;
    }
    if (shipped >= 0) {
        reference = registry->shipped[shipped];
        where = kShipped;
        known = NULL;
    } else if (known != NULL) {
        reference = known->model;
        where = known->origin == kRegistered ? kRegisteredHere : kInUse;
    }
    if (!read_stored(registry, context, function, fingerprint, reference, where, known, &rows,
                     &parsed, &text, &length)) {
        return 0;
    }
    /* A stored model is known here only while the database holds it: its
     * row may have gone with a rolled-back transaction. */
    if (reference != NULL && !(known != NULL && known->origin == kStored && rows == 0)) {
        *model = reference;
        return 1;
    }
    if (parsed != NULL) {
        if (!keep(registry, context, kStored, parsed, text, length)) {
            return 0;
        }
        *model = parsed;
        return 1;
    }
    report_unknown(context, function, fingerprint);
    return 0;
}

int model_registry_find(model_registry* registry, sqlite3_context* context, const char* function,
                        sqlite3_value* argument, const wordcode_model** model) {
    const char* text = (const char*)sqlite3_value_text(argument);
    const size_t length = (size_t)sqlite3_value_bytes(argument);
    uint32_t fingerprint = 0;
    char* shown;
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
    shown = shown_text(text, length, kShownTextBytes, 1);
    report_formatted(context,
                     shown == NULL
                         ? NULL
                         : sqlite3_mprintf("%s: the model %s is neither a shipped model's name nor "
                                           "a fingerprint (8 hexadecimal digits): a model's text "
                                           "is stored by wordcode_add_model(text), which gives "
                                           "the fingerprint to name it by",
                                           function, shown));
    sqlite3_free(shown);
    return 0;
}

/* A new model of fingerprint may join what this connection knows: 1 when
 * no other table has that fingerprint, shipped or known here (*same = 1
 * when that very table is shipped or known, *entry its entry if known),
 * 0 after setting the function's error. */
static int clear_of_twins(model_registry* registry, sqlite3_context* context, const char* function,
                          const wordcode_model* model, int* same, known_model** entry) {
    const uint32_t fingerprint = wordcode_model_fingerprint(model);
    const long shipped = shipped_of_fingerprint(registry, context, fingerprint);
    wordcode_model* parsed = NULL;
    char* text = NULL;
    size_t length = 0;
    int rows = 0;
    *same = 0;
    *entry = known_of(registry, fingerprint);
    if (shipped == -2) {
        return 0;
    }
    if (shipped >= 0) {
        if (!wordcode_model_same_table(registry->shipped[shipped], model)) {
            report_twin(context, function, fingerprint, kShipped);
            return 0;
        }
        *same = 1;
    } else if (*entry != NULL) {
        if (!wordcode_model_same_table((*entry)->model, model)) {
            /* A stored model's twin is named by the row that still holds
             * it, where it does (read_stored then sets the error). */
            if ((*entry)->origin == kRegistered ||
                read_stored(registry, context, function, fingerprint, model, kStoredHere, NULL,
                            &rows, &parsed, &text, &length)) {
                report_twin(context, function, fingerprint,
                            (*entry)->origin == kRegistered ? kRegisteredHere : kInUse);
            }
            return 0;
        }
        *same = 1;
    }
    return 1;
}

/* The model file at path, no more of it read than the loader takes, from
 * a regular file only: a device, a FIFO or a directory could block or
 * never end. *text from sqlite3_malloc. Returns 0 after setting the
 * function's error, whose path is shown. */
static int read_model_file(sqlite3_context* context, const char* path, const char* shown,
                           char** text, size_t* length) {
    struct stat status;
    size_t size = 0;
    char* bytes;
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        report_formatted(context, sqlite3_mprintf("%s: %s", shown, strerror(errno)));
        return 0;
    }
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        report_formatted(context, sqlite3_mprintf("%s: not a regular file, and "
                                                  "wordcode_register reads no other",
                                                  shown));
        return 0;
    }
    /* One byte over the bound, so that the loader refuses a longer file. */
    bytes = sqlite3_malloc64((sqlite3_uint64)kMaxModelBytes + 1);
    if (bytes == NULL) {
        close(file);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    while (size < (size_t)kMaxModelBytes + 1) {
        const ssize_t got = read(file, bytes + size, (size_t)kMaxModelBytes + 1 - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            close(file);
            sqlite3_free(bytes);
            report_formatted(context,
                             sqlite3_mprintf("%s: read error: %s", shown, strerror(error)));
            return 0;
        }
        if (got == 0) {
            break;
        }
        size += (size_t)got;
    }
    close(file);
    *text = bytes;
    *length = size;
    return 1;
}

int model_registry_add(model_registry* registry, sqlite3_context* context, sqlite3_value* path,
                       uint32_t* fingerprint) {
    static const char kFunction[] = "wordcode_register";
    const char* name = (const char*)sqlite3_value_text(path);
    char error[kErrorCapacity];
    wordcode_model* model = NULL;
    wordcode_model* parsed = NULL;
    known_model* entry = NULL;
    char* shown;
    char* text = NULL;
    char* row_text = NULL;
    size_t length = 0;
    int status;
    int same = 0;
    int rows = 0;
    if (name == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    /* A path with a NUL in it would name another file than it shows. */
    if (strlen(name) != (size_t)sqlite3_value_bytes(path)) {
        sqlite3_result_error(context, "wordcode_register: the model's path holds a NUL byte", -1);
        return 0;
    }
    shown = shown_text(name, strlen(name), kShownPathBytes, 0);
    if (shown == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    if (!read_model_file(context, name, shown, &text, &length)) {
        sqlite3_free(shown);
        return 0;
    }
    status = wordcode_model_parse(text, length, shown, &model, error, sizeof error);
    sqlite3_free(text);
    sqlite3_free(shown);
    if (status != WORDCODE_OK) {
        report_load(context, status, error);
        return 0;
    }
    *fingerprint = wordcode_model_fingerprint(model);
    if (!clear_of_twins(registry, context, kFunction, model, &same, &entry) ||
        (!same && !read_stored(registry, context, kFunction, *fingerprint, model, kStoredHere, NULL,
                               &rows, &parsed, &row_text, &length))) {
        wordcode_model_free(model);
        return 0;
    }
    if (same) {
        /* Registered, it codes even when its row goes. */
        if (entry != NULL) {
            entry->origin = kRegistered;
        }
        wordcode_model_free(model);
        return 1;
    }
    return keep(registry, context, kRegistered, model, NULL, 0);
}

/* Makes main.wordcode_models unless it is there, then writes the row;
 * 0 after setting the function's error. */
static int write_row(sqlite3_context* context, const char* function, uint32_t fingerprint,
                     sqlite3_value* text) {
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* statement = NULL;
    char digits[kFingerprintDigits + 1];
    int present = 0;
    int status;
    if (!stored_table(context, function, &present)) {
        return 0;
    }
    if (!present) {
        status = sqlite3_exec(db,
                              "CREATE TABLE main.wordcode_models"
                              " (fingerprint TEXT PRIMARY KEY NOT NULL, model TEXT NOT NULL)",
                              NULL, NULL, NULL);
        if (status != SQLITE_OK) {
            report_database(context, function, status);
            return 0;
        }
    }
    status = sqlite3_prepare_v2(
        db, "INSERT INTO main.wordcode_models (fingerprint, model) VALUES (?1, ?2)", -1, &statement,
        NULL);
    if (status != SQLITE_OK) {
        report_database(context, function, status);
        return 0;
    }
    sqlite3_snprintf(sizeof digits, digits, "%08X", (unsigned)fingerprint);
    sqlite3_bind_text(statement, 1, digits, kFingerprintDigits, SQLITE_TRANSIENT);
    sqlite3_bind_value(statement, 2, text);
    status = step(context, function, statement);
    sqlite3_finalize(statement);
    return status == SQLITE_DONE;
}

int model_registry_store(model_registry* registry, sqlite3_context* context, sqlite3_value* value,
                         uint32_t* fingerprint) {
    static const char kFunction[] = "wordcode_add_model";
    const char* text = NULL;
    size_t length = 0;
    char error[kErrorCapacity];
    wordcode_model* model = NULL;
    wordcode_model* parsed = NULL;
    known_model* entry = NULL;
    char* row_text = NULL;
    char* copy;
    size_t row_length = 0;
    int status;
    int same = 0;
    int rows = 0;
    int written;
    if (!word_argument(context, value, &text, &length)) {
        return 0;
    }
    status = wordcode_model_parse(text, length, kTextName, &model, error, sizeof error);
    if (status != WORDCODE_OK) {
        report_load(context, status, error);
        return 0;
    }
    *fingerprint = wordcode_model_fingerprint(model);
    if (!clear_of_twins(registry, context, kFunction, model, &same, &entry) ||
        !read_stored(registry, context, kFunction, *fingerprint, model, kStoredHere, NULL, &rows,
                     &parsed, &row_text, &row_length)) {
        wordcode_model_free(model);
        return 0;
    }
    /* Shipped, or stored already: nothing more to store. */
    if (rows > 0 || (same && entry == NULL)) {
        wordcode_model_free(model);
        return 1;
    }
    registry->reading = 1;
    written = write_row(context, kFunction, *fingerprint, value);
    registry->reading = 0;
    if (!written) {
        wordcode_model_free(model);
        return 0;
    }
    if (entry != NULL) {
        wordcode_model_free(model);
        return 1;
    }
    copy = sqlite3_malloc64(length + 1);
    if (copy == NULL) {
        wordcode_model_free(model);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    if (length > 0) {
        memcpy(copy, text, length);
    }
    copy[length] = '\0';
    return keep(registry, context, kStored, model, copy, length);
}
