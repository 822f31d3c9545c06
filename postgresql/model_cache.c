/* Models by fingerprint, name or text, loaded on first use and kept: a
 * backend is one thread, and its queries call the functions once a row, so a
 * model is looked up far more often than it is loaded.
 *
 * Three levels, cheapest first: a call site (fn_extra, for one query) keeps
 * the last argument and its model, so that a row costs a comparison of the
 * argument's bytes; the backend keeps a few models, each under its whole
 * argument (found by its hash, then compared byte for byte, so that no
 * argument ever gets another's model), the least recently used making room;
 * the shipped models are built in and parsed once. A call site's first use
 * of a fingerprint in a query reads the stored row again, so that a row
 * deleted, or replaced by another table of its fingerprint, is seen. */
#include "model_cache.h"

#include <stdio.h>
#include <string.h>

#include "common/hashfn.h"
#include "miscadmin.h"
#include "utils/memutils.h"

#include "hex_digits.h"
#include "messages.h"
#include "shipped_models.h"
#include "stored_models.h"

enum {
    kCachedModels = 8,
    kLongestName = 255,
    kMessageCapacity = MAXPGPATH + 512, /* the path and the loader's reason */
    /* Fingerprints a call site has checked against the stored rows in its
     * query; a site that meets more checks the others on each miss. */
    kVerifiedPerSite = 8
};

/* What a model's text stands for in the loader's messages, as a file's name. */
static const char kTextName[] = "model-text";

typedef enum { kByName = 1, kByText, kByFingerprint } ArgumentKind;

typedef struct {
    char* key; /* the argument's bytes, in TopMemoryContext; null for a free slot */
    size_t length;
    uint32 hash;
    ArgumentKind kind;
    wordcode_model* model;
    uint32 fingerprint;
    /* The text the model was parsed from (the key itself for a text, the
     * row's for a stored one), to tell a stored row unchanged without parsing
     * it; null for a file. */
    char* source;
    size_t source_length;
    uint64 last_use;
} CachedModel;

typedef struct {
    /* The cache's evictions when model was found: while none has happened
     * since, model is still the cache's. */
    uint64 evictions;
    bool valid;
    char* key;
    size_t length;
    size_t capacity;
    const wordcode_model* model;
    bool table_known;
    Oid table;
    int verified_count;
    uint32 verified[kVerifiedPerSite];
} CallSite;

static CachedModel cached[kCachedModels];
static uint64 uses;
static uint64 evictions;

/* The shipped models parsed, in kShippedModels' order; null until needed. */
static wordcode_model** shipped;
static uint32* shipped_fingerprints;

static void out_of_memory(void) {
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
}

static void parse_shipped(void) {
    wordcode_model** models;
    uint32* fingerprints;
    size_t i;
    if (shipped != NULL) {
        return;
    }
    models = MemoryContextAllocZero(TopMemoryContext, kShippedModelCount * sizeof *models);
    fingerprints = MemoryContextAlloc(TopMemoryContext, kShippedModelCount * sizeof *fingerprints);
    for (i = 0; i < kShippedModelCount; ++i) {
        char message[kMessageCapacity];
        const int status =
            wordcode_model_parse(kShippedModels[i].text, kShippedModels[i].length,
                                 kShippedModels[i].name, &models[i], message, sizeof message);
        if (status != WORDCODE_OK) {
            while (i > 0) {
                wordcode_model_free(models[--i]);
            }
            pfree(models);
            pfree(fingerprints);
            if (status == WORDCODE_ERROR_MEMORY) {
                out_of_memory();
            }
            elog(ERROR, "the shipped model %s does not load: %s", kShippedModels[i].name, message);
        }
        fingerprints[i] = wordcode_model_fingerprint(models[i]);
    }
    shipped_fingerprints = fingerprints;
    shipped = models;
}

/* The shipped model of the fingerprint: true and *model (null for the
 * built-in table) when there is one. */
static bool shipped_by_fingerprint(uint32 fingerprint, const wordcode_model** model) {
    size_t i;
    if (fingerprint == wordcode_model_fingerprint(NULL)) {
        *model = NULL;
        return true;
    }
    parse_shipped();
    for (i = 0; i < kShippedModelCount; ++i) {
        if (shipped_fingerprints[i] == fingerprint) {
            *model = shipped[i];
            return true;
        }
    }
    return false;
}

static bool shipped_by_name(const char* name, size_t length, const wordcode_model** model) {
    size_t i;
    for (i = 0; i < kShippedModelCount; ++i) {
        if (strlen(kShippedModels[i].name) == length &&
            memcmp(kShippedModels[i].name, name, length) == 0) {
            parse_shipped();
            *model = shipped[i];
            return true;
        }
    }
    return false;
}

static void twin(uint32 fingerprint, const char* where) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("another table has the fingerprint %08lX (%s): a fingerprint names "
                           "one table only",
                           (unsigned long)fingerprint, where)));
}

static void unknown_fingerprint(const char* hex) {
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("no model of fingerprint %s is shipped or stored in this database", hex),
             errhint("Store it first with wordcode_add_model(text). pg_restore and psql -f load "
                     "the rows of a table that sorts before wordcode_models (by schema, then "
                     "name) before the stored models: code such a table by a stored model in "
                     "an expression index, which is built after all rows, not in a STORED "
                     "generated column.")));
}

/* A model's fingerprint may be shipped, or in use in this backend, only with
 * the same table. */
static void check_twins(const wordcode_model* model, uint32 fingerprint) {
    const wordcode_model* other = NULL;
    int i;
    if (shipped_by_fingerprint(fingerprint, &other) && !wordcode_model_same_table(model, other)) {
        twin(fingerprint, "a shipped model");
    }
    for (i = 0; i < kCachedModels; ++i) {
        if (cached[i].key != NULL && cached[i].fingerprint == fingerprint &&
            !wordcode_model_same_table(model, cached[i].model)) {
            twin(fingerprint, "in use in this session");
        }
    }
}

/* The loader's message as an SQL error. */
static void loader_error(int status, const char* prefix, const char* message) {
    if (status == WORDCODE_ERROR_MEMORY) {
        out_of_memory();
    }
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("%s%s", prefix, wordcode_pg_escaped(message))));
}

static wordcode_model* parse_model_text(const char* text, size_t length, const char* prefix) {
    char message[kMessageCapacity];
    wordcode_model* model = NULL;
    /* The status first: the model is set by the call. */
    const int status =
        wordcode_model_parse(text, length, kTextName, &model, message, sizeof message);
    if (status != WORDCODE_OK) {
        loader_error(status, prefix, message);
    }
    return model;
}

/* The stored row of a fingerprint parsed, checked to be sound and of that
 * fingerprint; its text in *source. Null when there is no row. */
static wordcode_model* stored_model(Oid table, uint32 fingerprint, text** source) {
    char hex[9];
    char* prefix;
    wordcode_model* model;
    wordcode_pg_fingerprint_hex(fingerprint, hex);
    *source = OidIsValid(table) ? wordcode_pg_stored_model(table, hex) : NULL;
    if (*source == NULL) {
        return NULL;
    }
    prefix = psprintf("the model stored under fingerprint %s in wordcode_models: ", hex);
    model = parse_model_text(VARDATA_ANY(*source), VARSIZE_ANY_EXHDR(*source), prefix);
    if (wordcode_model_fingerprint(model) != fingerprint) {
        const uint32 given = wordcode_model_fingerprint(model);
        wordcode_model_free(model);
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("the model stored under fingerprint %s in wordcode_models gives "
                               "fingerprint %08lX",
                               hex, (unsigned long)given)));
    }
    pfree(prefix);
    return model;
}

/* Whether the stored row of the fingerprint, when there is one, holds the
 * model's table; a twin is an SQL error that says where the other table is
 * (the row, or the model in use, which the row contradicts). required: no
 * row is an unknown fingerprint. */
static void check_stored(Oid table, uint32 fingerprint, const wordcode_model* model,
                         const char* source, size_t source_length, bool required,
                         const char* where) {
    text* row = NULL;
    wordcode_model* stored = NULL;
    bool same;
    char hex[9];
    wordcode_pg_fingerprint_hex(fingerprint, hex);
    if (!OidIsValid(table)) {
        if (required) {
            unknown_fingerprint(hex);
        }
        return;
    }
    row = wordcode_pg_stored_model(table, hex);
    if (row == NULL) {
        if (required) {
            unknown_fingerprint(hex);
        }
        return;
    }
    if (source != NULL && VARSIZE_ANY_EXHDR(row) == source_length &&
        memcmp(VARDATA_ANY(row), source, source_length) == 0) {
        pfree(row);
        return;
    }
    pfree(row);
    stored = stored_model(table, fingerprint, &row);
    same = stored != NULL && wordcode_model_same_table(model, stored);
    wordcode_model_free(stored);
    if (!same) {
        twin(fingerprint, where);
    }
}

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
                        errmsg("invalid model name %s", wordcode_pg_quoted(name, length)),
                        errdetail("A model name holds letters, digits, \"-\", \"_\" and \".\" "
                                  "only, not dots alone: the name of a file in the "
                                  "server's share directory under wordcode/; any "
                                  "argument that holds a newline is a model's text, and 8 "
                                  "hexadecimal digits a model's fingerprint.")));
    }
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
        ereport(ERROR,
                (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                 errmsg("the path of model %s is too long", wordcode_pg_quoted(name, length))));
    }
    status = wordcode_model_load(path, &model, message, sizeof message);
    if (status != WORDCODE_OK) {
        loader_error(status, "", message);
    }
    return model;
}

static bool is_fingerprint(const char* bytes, size_t length, uint32* fingerprint) {
    return length == 8 && wordcode_pg_read_hex(bytes, length, fingerprint);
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

static CachedModel* cached_model(ArgumentKind kind, const char* bytes, size_t length, uint32 hash) {
    int i;
    for (i = 0; i < kCachedModels; ++i) {
        CachedModel* slot = &cached[i];
        if (slot->key != NULL && slot->kind == kind && slot->hash == hash &&
            slot->length == length && memcmp(slot->key, bytes, length) == 0) {
            return slot;
        }
    }
    return NULL;
}

static char* kept_copy(const char* bytes, size_t length) {
    char* copy = MemoryContextAllocExtended(TopMemoryContext, length + 1, MCXT_ALLOC_NO_OOM);
    if (copy != NULL) {
        memcpy(copy, bytes, length);
        copy[length] = '\0';
    }
    return copy;
}

static void empty_slot(CachedModel* slot) {
    if (slot->source != NULL && slot->source != slot->key) {
        pfree(slot->source);
    }
    pfree(slot->key);
    wordcode_model_free(slot->model);
    memset(slot, 0, sizeof *slot);
    ++evictions;
}

/* Keeps a checked model; the cache takes it, also when it cannot keep it
 * (it is freed then, and the error raised). */
static CachedModel* keep(ArgumentKind kind, const char* bytes, size_t length, uint32 hash,
                         wordcode_model* model, const char* source, size_t source_length) {
    char* key = kept_copy(bytes, length);
    char* kept_source = NULL;
    CachedModel* slot;
    if (key != NULL && source != NULL) {
        kept_source = source == bytes ? key : kept_copy(source, source_length);
    }
    if (key == NULL || (source != NULL && kept_source == NULL)) {
        if (key != NULL) {
            pfree(key);
        }
        wordcode_model_free(model);
        out_of_memory();
    }
    slot = slot_to_fill();
    if (slot->key != NULL) {
        empty_slot(slot);
    }
    slot->key = key;
    slot->length = length;
    slot->hash = hash;
    slot->kind = kind;
    slot->model = model;
    slot->fingerprint = wordcode_model_fingerprint(model);
    slot->source = kept_source;
    slot->source_length = source_length;
    return slot;
}

/* Loads, checks and keeps the model of an argument that the cache lacks. */
static CachedModel* load(ArgumentKind kind, const char* bytes, size_t length, uint32 hash,
                         uint32 fingerprint, Oid table) {
    wordcode_model* volatile model = NULL;
    text* volatile row = NULL;
    CachedModel* slot = NULL;
    PG_TRY();
    {
        if (kind == kByFingerprint) {
            text* source = NULL;
            model = stored_model(table, fingerprint, &source);
            row = source;
            if (model == NULL) {
                char hex[9];
                wordcode_pg_fingerprint_hex(fingerprint, hex);
                unknown_fingerprint(hex);
            }
            check_twins(model, fingerprint);
        } else {
            model = kind == kByText ? parse_model_text(bytes, length, "")
                                    : load_named_model(bytes, length);
            const uint32 given = wordcode_model_fingerprint(model);
            check_twins(model, given);
            check_stored(table, given, model, kind == kByText ? bytes : NULL, length, false,
                         "stored in this database");
        }
    }
    PG_CATCH();
    {
        wordcode_model_free(model);
        PG_RE_THROW();
    }
    PG_END_TRY();
    if (kind == kByFingerprint) {
        slot = keep(kind, bytes, length, hash, model, VARDATA_ANY(row), VARSIZE_ANY_EXHDR(row));
        pfree(row);
    } else {
        slot = keep(kind, bytes, length, hash, model, kind == kByText ? bytes : NULL,
                    kind == kByText ? length : 0);
    }
    return slot;
}

static bool verified(const CallSite* site, uint32 fingerprint) {
    int i;
    for (i = 0; i < site->verified_count; ++i) {
        if (site->verified[i] == fingerprint) {
            return true;
        }
    }
    return false;
}

static void mark_verified(CallSite* site, uint32 fingerprint) {
    if (site->verified_count < kVerifiedPerSite) {
        site->verified[site->verified_count++] = fingerprint;
    }
}

static const wordcode_model* resolve(CallSite* site, const char* bytes, size_t length) {
    const wordcode_model* model = NULL;
    ArgumentKind kind = kByName;
    uint32 fingerprint = 0;
    char upper[9];
    uint32 hash;
    CachedModel* slot;
    if (is_fingerprint(bytes, length, &fingerprint)) {
        if (shipped_by_fingerprint(fingerprint, &model)) {
            return model;
        }
        /* Either case names it: one key for both. */
        wordcode_pg_fingerprint_hex(fingerprint, upper);
        bytes = upper;
        kind = kByFingerprint;
    } else if (memchr(bytes, '\n', length) != NULL) {
        kind = kByText;
    } else if (shipped_by_name(bytes, length, &model)) {
        return model;
    } else {
        check_model_name(bytes, length);
    }
    hash = hash_bytes((const unsigned char*)bytes, (int)length);
    slot = cached_model(kind, bytes, length, hash);
    if (slot == NULL) {
        slot = load(kind, bytes, length, hash, fingerprint, site->table);
        mark_verified(site, slot->fingerprint);
    } else if (!verified(site, slot->fingerprint)) {
        check_stored(site->table, slot->fingerprint, slot->model, slot->source, slot->source_length,
                     kind == kByFingerprint,
                     kind == kByFingerprint ? "in use in this session" : "stored in this database");
        mark_verified(site, slot->fingerprint);
    }
    slot->last_use = ++uses;
    return slot->model;
}

static CallSite* call_site(FunctionCallInfo fcinfo, CallSite* local) {
    CallSite* site;
    if (fcinfo->flinfo == NULL) {
        memset(local, 0, sizeof *local);
        return local;
    }
    site = fcinfo->flinfo->fn_extra;
    if (site == NULL) {
        site = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof *site);
        fcinfo->flinfo->fn_extra = site;
    }
    return site;
}

const wordcode_model* wordcode_pg_model(FunctionCallInfo fcinfo, int index) {
    const text* argument = PG_GETARG_TEXT_PP(index);
    const char* bytes = VARDATA_ANY(argument);
    const size_t length = VARSIZE_ANY_EXHDR(argument);
    CallSite local;
    CallSite* site = call_site(fcinfo, &local);
    if (site->valid && site->evictions == evictions && site->length == length &&
        memcmp(site->key, bytes, length) == 0) {
        return site->model;
    }
    if (!site->table_known) {
        site->table =
            wordcode_pg_models_table(fcinfo->flinfo != NULL ? fcinfo->flinfo->fn_oid : InvalidOid);
        site->table_known = true;
    }
    site->valid = false;
    site->model = resolve(site, bytes, length);
    if (site != &local) {
        if (site->capacity < length + 1) {
            char* key = MemoryContextAlloc(fcinfo->flinfo->fn_mcxt, length + 1);
            if (site->key != NULL) {
                pfree(site->key);
            }
            site->key = key;
            site->capacity = length + 1;
        }
        memcpy(site->key, bytes, length);
        site->length = length;
        site->evictions = evictions;
        site->valid = true;
    }
    return site->model;
}

uint32 wordcode_pg_model_to_store(Oid table, const text* model_text, bool* store) {
    wordcode_model* volatile model =
        parse_model_text(VARDATA_ANY(model_text), VARSIZE_ANY_EXHDR(model_text), "");
    const uint32 fingerprint = wordcode_model_fingerprint(model);
    const wordcode_model* other = NULL;
    *store = false;
    PG_TRY();
    {
        if (shipped_by_fingerprint(fingerprint, &other)) {
            if (!wordcode_model_same_table(model, other)) {
                twin(fingerprint, "a shipped model");
            }
        } else {
            text* row = NULL;
            wordcode_model* stored = stored_model(table, fingerprint, &row);
            const bool same = stored != NULL && wordcode_model_same_table(model, stored);
            wordcode_model_free(stored);
            if (stored != NULL && !same) {
                twin(fingerprint, "stored in this database");
            }
            check_twins(model, fingerprint);
            *store = stored == NULL;
        }
    }
    PG_CATCH();
    {
        wordcode_model_free(model);
        PG_RE_THROW();
    }
    PG_END_TRY();
    wordcode_model_free(model);
    return fingerprint;
}

void wordcode_pg_check_stored_row(const text* fingerprint_text, const text* model_text) {
    const char* digits = VARDATA_ANY(fingerprint_text);
    const size_t length = VARSIZE_ANY_EXHDR(fingerprint_text);
    uint32 digits_value = 0;
    uint32 fingerprint;
    char hex[9];
    char* prefix;
    wordcode_model* volatile model = NULL;
    if (!is_fingerprint(digits, length, &digits_value) ||
        (wordcode_pg_fingerprint_hex(digits_value, hex), memcmp(hex, digits, 8) != 0)) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("%s is not a fingerprint of wordcode_models: expected 8 "
                               "upper-case hexadecimal digits",
                               wordcode_pg_quoted(digits, length))));
    }
    fingerprint = digits_value;
    prefix = psprintf("the model stored under fingerprint %s in wordcode_models: ", hex);
    model = parse_model_text(VARDATA_ANY(model_text), VARSIZE_ANY_EXHDR(model_text), prefix);
    PG_TRY();
    {
        const wordcode_model* other = NULL;
        const uint32 given = wordcode_model_fingerprint(model);
        if (given != fingerprint) {
            ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                            errmsg("the model stored under fingerprint %s in wordcode_models "
                                   "gives fingerprint %08lX",
                                   hex, (unsigned long)given)));
        }
        if (shipped_by_fingerprint(fingerprint, &other) &&
            !wordcode_model_same_table(model, other)) {
            twin(fingerprint, "a shipped model");
        }
    }
    PG_CATCH();
    {
        wordcode_model_free(model);
        PG_RE_THROW();
    }
    PG_END_TRY();
    wordcode_model_free(model);
    pfree(prefix);
}
