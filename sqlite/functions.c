/* The SQL functions on the C interface. */
#include "functions.h"

#include <stddef.h>
#include <stdint.h>

#include <wordcode/wordcode.h>

#include "arguments.h"
#include "model_registry.h"

/* Adapts the C coding interface to SQLite's calling convention. A call goes through the same
   stages: a NULL argument ends it, the remaining arguments are converted, the library or the
   registry does the work, and its answer becomes the SQL result. A helper that returns 0 has
   already settled the outcome, so its caller just returns. The only state that lasts between calls
   is the connection's registry, reached through the function's user data. */
SQLITE_EXTENSION_INIT3

/* No decoded text is longer than 255 bytes. */
enum { kTextCapacity = 256 };

/* Runs before any argument is converted. Callers then return without setting a result, which
   SQLite takes as NULL. With no arguments the loop does not run and the answer is 0. */
static int has_null(int argc, sqlite3_value** argv) {
    int i;
    for (i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            return 1;
        }
    }
    return 0;
}

/* What a statement's lookup of a constant model argument found, kept by
 * SQLite beside the statement until it is reset: the model itself stays
 * in the registry, which this holds so that it outlasts the statement. */
typedef struct {
    model_registry* registry;
    const wordcode_model* model;
} found_model;

static void found_model_free(void* pointer) {
    found_model* found = pointer;
    model_registry_release(found->registry);
    sqlite3_free(found);
}

/* *model = the model named by argv[index] when the call has it, else the
 * built-in one (null). A constant argument is looked up once a statement,
 * not once a row. Returns 0 after setting the function's error. */
static int model_of(sqlite3_context* context, const char* function, int argc, sqlite3_value** argv,
                    int index, const wordcode_model** model) {
    model_registry* registry = sqlite3_user_data(context);
    const found_model* kept;
    found_model* found;
    if (argc <= index) {
        *model = NULL;
        return 1;
    }
    kept = sqlite3_get_auxdata(context, index);
    if (kept != NULL) {
        *model = kept->model;
        return 1;
    }
    if (!model_registry_find(registry, context, function, argv[index], model)) {
        return 0;
    }
    /* Without room to keep it, the next row looks it up again. */
    found = sqlite3_malloc(sizeof *found);
    if (found != NULL) {
        model_registry_hold(registry);
        found->registry = registry;
        found->model = *model;
        /* SQLite may free it at once: found is not used after this. */
        sqlite3_set_auxdata(context, index, found, found_model_free);
    }
    return 1;
}

/* The word and the model of a call (word [, model]); 0 when there is no
 * result to compute: a NULL argument, or an error already set. */
static int word_call(sqlite3_context* context, const char* function, int argc, sqlite3_value** argv,
                     const char** word, size_t* length, const wordcode_model** model) {
    /* The order matters: && stops at the first failure, so a bad word is reported before the model
       is looked up, and a second error never replaces the first. */
    return !has_null(argc, argv) && word_argument(context, argv[0], word, length) &&
           model_of(context, function, argc, argv, 1, model);
}

/* As word_call, for a call on a code (code [, model]). */
static int code_call(sqlite3_context* context, const char* function, int argc, sqlite3_value** argv,
                     uint32_t* code, const wordcode_model** model) {
    return !has_null(argc, argv) && code_argument(context, function, argv[0], code) &&
           model_of(context, function, argc, argv, 1, model);
}

/* The zero padding is needed because the registry takes only text of exactly 8 digits as a
   fingerprint: 0x1A2B must come out as 00001A2B. */
static void result_hex(sqlite3_context* context, uint32_t number) {
    /* Eight digits and the terminating NUL. */
    char digits[9];
    sqlite3_snprintf(sizeof digits, digits, "%08X", (unsigned)number);
    /* SQLITE_TRANSIENT makes SQLite copy the digits before this stack buffer goes away. */
    sqlite3_result_text(context, digits, 8, SQLITE_TRANSIENT);
}

void sql_encode(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const char* word = NULL;
    size_t length = 0;
    const wordcode_model* model = NULL;
    uint32_t code = 0;
    int status;
    if (!word_call(context, "wordcode_encode", argc, argv, &word, &length, &model)) {
        return;
    }
    status = wordcode_encode(model, word, length, &code);
    if (status != WORDCODE_OK) {
        report_status(context, "wordcode_encode", status);
        return;
    }
    /* 64 bits keep codes above 2147483647 positive; 0xFFFFFFFF gives 4294967295, not -1. */
    sqlite3_result_int64(context, code);
}

void sql_decode(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const wordcode_model* model = NULL;
    uint32_t code = 0;
    char text[kTextCapacity];
    size_t length = 0;
    int status;
    if (!code_call(context, "wordcode_decode", argc, argv, &code, &model)) {
        return;
    }
    status = wordcode_decode(model, code, text, sizeof text, &length);
    if (status != WORDCODE_OK) {
        report_status(context, "wordcode_decode", status);
        return;
    }
    /* The text lives on the stack, so SQLite must copy it here too. */
    sqlite3_result_text(context, text, (int)length, SQLITE_TRANSIENT);
}

/* exact (1) or fits (0) of the call's word, as 1 or 0. */
static void check_verdict(sqlite3_context* context, const char* function, int exact, int argc,
                          sqlite3_value** argv) {
    const char* word = NULL;
    size_t length = 0;
    const wordcode_model* model = NULL;
    wordcode_check_result result;
    int status;
    if (!word_call(context, function, argc, argv, &word, &length, &model)) {
        return;
    }
    status = wordcode_check(model, word, length, &result);
    if (status != WORDCODE_OK) {
        report_status(context, function, status);
        return;
    }
    sqlite3_result_int(context, exact ? result.exact : result.fits);
}

void sql_exact(sqlite3_context* context, int argc, sqlite3_value** argv) {
    check_verdict(context, "wordcode_exact", 1, argc, argv);
}

void sql_fits(sqlite3_context* context, int argc, sqlite3_value** argv) {
    check_verdict(context, "wordcode_fits", 0, argc, argv);
}

void sql_hex(sqlite3_context* context, int argc, sqlite3_value** argv) {
    uint32_t code = 0;
    if (!has_null(argc, argv) && code_argument(context, "wordcode_hex", argv[0], &code)) {
        result_hex(context, code);
    }
}

void sql_fingerprint(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const wordcode_model* model = NULL;
    /* Without an argument the model stays null, and the fingerprint is that of the built-in one. */
    if (!has_null(argc, argv) && model_of(context, "wordcode_fingerprint", argc, argv, 0, &model)) {
        result_hex(context, wordcode_model_fingerprint(model));
    }
}

void sql_code(sqlite3_context* context, int argc, sqlite3_value** argv) {
    uint32_t code = 0;
    if (!has_null(argc, argv) && hex_code_argument(context, argv[0], &code)) {
        sqlite3_result_int64(context, code);
    }
}

void sql_register(sqlite3_context* context, int argc, sqlite3_value** argv) {
    uint32_t fingerprint = 0;
    /* Registering the same table again also succeeds and gives the same fingerprint. */
    if (!has_null(argc, argv) &&
        model_registry_add(sqlite3_user_data(context), context, argv[0], &fingerprint)) {
        result_hex(context, fingerprint);
    }
}

void sql_add_model(sqlite3_context* context, int argc, sqlite3_value** argv) {
    uint32_t fingerprint = 0;
    if (!has_null(argc, argv) &&
        model_registry_store(sqlite3_user_data(context), context, argv[0], &fingerprint)) {
        result_hex(context, fingerprint);
    }
}
