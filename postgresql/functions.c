/* The extension's SQL functions, on the C interface: each calls it, checks
 * the status it returns and only then may raise an SQL error, so that the
 * server's error jumps never cross the library's C++ frames. Results are
 * allocated by palloc. */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/pg_type.h"
#include "commands/trigger.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "utils/builtins.h"
#include "utils/rel.h"

#include <wordcode/wordcode.h>

#include "hex_digits.h"
#include "messages.h"
#include "model_cache.h"
#include "script_check.h"
#include "stored_models.h"

PG_MODULE_MAGIC;

void _PG_init(void);
void _PG_init(void) {
    wordcode_pg_watch_script();
}

/* The model of a call: the one its argument at index gives when the call has
 * it (the forms with a model), else the built-in one (null). */
static const wordcode_model* model_argument(FunctionCallInfo fcinfo, int index) {
    return PG_NARGS() > index ? wordcode_pg_model(fcinfo, index) : NULL;
}

/* Words are the bytes of a text value, which never holds a NUL, and every
 * capacity here is enough: only memory can run out. */
static void check_status(int status) {
    if (status == WORDCODE_ERROR_MEMORY) {
        ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    }
    if (status != WORDCODE_OK) {
        ereport(ERROR, (errcode(ERRCODE_INTERNAL_ERROR),
                        errmsg("wordcode %s returned status %d", wordcode_version(), status)));
    }
}

/* A code as the server keeps it: its 32 bits as a signed integer. */
static uint32_t code_argument(FunctionCallInfo fcinfo, int index) {
    return (uint32_t)PG_GETARG_INT32(index);
}

/* A code as a bigint: the unsigned number, or the signed one that an
 * integer column holds (its 32 bits). Or an integer: 0.3.0's script, which
 * serves until ALTER EXTENSION UPDATE, declares wordcode_decode(integer). */
static uint32_t wide_code_argument(FunctionCallInfo fcinfo, int index) {
    const int64 value = get_fn_expr_argtype(fcinfo->flinfo, index) == INT4OID
                            ? PG_GETARG_INT32(index)
                            : PG_GETARG_INT64(index);
    if (value < -INT64CONST(2147483648) || value > INT64CONST(4294967295)) {
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                        errmsg("%lld is not a code: expected -2147483648 to 4294967295",
                               (long long)value)));
    }
    return (uint32_t)value;
}

/* A code as wordcode reads one: 1 to 8 hexadecimal digits of either case,
 * with or without 0x; false for any other text. */
static bool parse_hex_code(const char* digits, size_t length, uint32_t* code) {
    if (length >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
        length -= 2;
    }
    return wordcode_pg_read_hex(digits, length, code);
}

static text* hex_text(uint32_t code) {
    char hex[9];
    wordcode_pg_fingerprint_hex(code, hex);
    return cstring_to_text(hex);
}

static wordcode_check_result checked_word(FunctionCallInfo fcinfo) {
    const text* word = PG_GETARG_TEXT_PP(0);
    const wordcode_model* model = model_argument(fcinfo, 1);
    wordcode_check_result result;
    check_status(wordcode_check(model, VARDATA_ANY(word), VARSIZE_ANY_EXHDR(word), &result));
    return result;
}

PG_FUNCTION_INFO_V1(wordcode_pg_encode);
Datum wordcode_pg_encode(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    const text* word = PG_GETARG_TEXT_PP(0);
    const wordcode_model* model = model_argument(fcinfo, 1);
    uint32_t code = 0;
    check_status(wordcode_encode(model, VARDATA_ANY(word), VARSIZE_ANY_EXHDR(word), &code));
    PG_RETURN_INT32((int32)code);
}

PG_FUNCTION_INFO_V1(wordcode_pg_decode);
Datum wordcode_pg_decode(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    const uint32_t code = wide_code_argument(fcinfo, 0);
    const wordcode_model* model = model_argument(fcinfo, 1);
    char decoded[256]; /* no decoded text is longer than 255 bytes */
    size_t length = 0;
    check_status(wordcode_decode(model, code, decoded, sizeof decoded, &length));
    PG_RETURN_TEXT_P(cstring_to_text_with_len(decoded, (int)length));
}

PG_FUNCTION_INFO_V1(wordcode_pg_exact);
Datum wordcode_pg_exact(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    PG_RETURN_BOOL(checked_word(fcinfo).exact != 0);
}

PG_FUNCTION_INFO_V1(wordcode_pg_fits);
Datum wordcode_pg_fits(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    PG_RETURN_BOOL(checked_word(fcinfo).fits != 0);
}

PG_FUNCTION_INFO_V1(wordcode_pg_hex);
Datum wordcode_pg_hex(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    PG_RETURN_TEXT_P(hex_text(code_argument(fcinfo, 0)));
}

PG_FUNCTION_INFO_V1(wordcode_pg_code);
Datum wordcode_pg_code(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    const text* digits = PG_GETARG_TEXT_PP(0);
    const size_t length = VARSIZE_ANY_EXHDR(digits);
    uint32_t code = 0;
    if (!parse_hex_code(VARDATA_ANY(digits), length, &code)) {
        ereport(ERROR, (errcode(ERRCODE_INVALID_TEXT_REPRESENTATION),
                        errmsg("%s is not a code: expected 1 to 8 hexadecimal digits, "
                               "with or without 0x",
                               wordcode_pg_quoted(VARDATA_ANY(digits), length))));
    }
    PG_RETURN_INT32((int32)code);
}

PG_FUNCTION_INFO_V1(wordcode_pg_fingerprint);
Datum wordcode_pg_fingerprint(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    PG_RETURN_TEXT_P(hex_text(wordcode_model_fingerprint(model_argument(fcinfo, 0))));
}

PG_FUNCTION_INFO_V1(wordcode_pg_add_model);
Datum wordcode_pg_add_model(PG_FUNCTION_ARGS) {
    wordcode_pg_check_script(fcinfo);
    const text* model = PG_GETARG_TEXT_PP(0);
    const Oid table = wordcode_pg_models_table(fcinfo->flinfo->fn_oid);
    bool store = false;
    char hex[9];
    if (!OidIsValid(table)) {
        ereport(ERROR, (errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
                        errmsg("the wordcode extension has no table wordcode_models"),
                        errhint("Run ALTER EXTENSION wordcode UPDATE.")));
    }
    wordcode_pg_fingerprint_hex(wordcode_pg_model_to_store(table, model, &store), hex);
    if (store) {
        wordcode_pg_store_model(table, hex, model);
    }
    PG_RETURN_TEXT_P(cstring_to_text(hex));
}

/* The triggers of wordcode_models: a row is checked as it enters (by
 * wordcode_add_model, an INSERT or pg_restore's COPY alike) and never
 * changes, since codes made with its model are stored and indexed. */
static TriggerData* models_trigger(FunctionCallInfo fcinfo, const char* name) {
    TriggerData* trigger;
    if (!CALLED_AS_TRIGGER(fcinfo)) {
        ereport(ERROR, (errcode(ERRCODE_E_R_I_E_TRIGGER_PROTOCOL_VIOLATED),
                        errmsg("%s is a trigger of wordcode_models", name)));
    }
    trigger = (TriggerData*)fcinfo->context;
    if (!TRIGGER_FIRED_BEFORE(trigger->tg_event) || !TRIGGER_FIRED_FOR_ROW(trigger->tg_event)) {
        ereport(ERROR, (errcode(ERRCODE_E_R_I_E_TRIGGER_PROTOCOL_VIOLATED),
                        errmsg("%s fires before each row", name)));
    }
    return trigger;
}

static const text* column_text(TriggerData* trigger, HeapTuple row, const char* column) {
    TupleDesc descriptor = RelationGetDescr(trigger->tg_relation);
    const int number = SPI_fnumber(descriptor, column);
    bool is_null = true;
    Datum value;
    if (number <= 0 || TupleDescAttr(descriptor, number - 1)->atttypid != TEXTOID) {
        ereport(ERROR, (errcode(ERRCODE_E_R_I_E_TRIGGER_PROTOCOL_VIOLATED),
                        errmsg("wordcode_models has no text column %s", column)));
    }
    value = heap_getattr(row, number, descriptor, &is_null);
    if (is_null) {
        ereport(ERROR, (errcode(ERRCODE_NOT_NULL_VIOLATION),
                        errmsg("a row of wordcode_models has no %s", column)));
    }
    return DatumGetTextPP(value);
}

PG_FUNCTION_INFO_V1(wordcode_pg_models_insert);
Datum wordcode_pg_models_insert(PG_FUNCTION_ARGS) {
    TriggerData* trigger = models_trigger(fcinfo, "wordcode_models_insert");
    HeapTuple row = trigger->tg_trigtuple;
    if (!TRIGGER_FIRED_BY_INSERT(trigger->tg_event)) {
        ereport(ERROR, (errcode(ERRCODE_E_R_I_E_TRIGGER_PROTOCOL_VIOLATED),
                        errmsg("wordcode_models_insert fires on INSERT")));
    }
    wordcode_pg_check_stored_row(column_text(trigger, row, "fingerprint"),
                                 column_text(trigger, row, "model"));
    return PointerGetDatum(row);
}

PG_FUNCTION_INFO_V1(wordcode_pg_models_update);
Datum wordcode_pg_models_update(PG_FUNCTION_ARGS) {
    (void)models_trigger(fcinfo, "wordcode_models_update");
    ereport(ERROR, (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE), errmsg("a stored model never changes"),
                    errdetail("Codes made with it are stored and indexed under its fingerprint."),
                    errhint("Store a changed model with wordcode_add_model(text): it has a "
                            "fingerprint of its own.")));
    PG_RETURN_NULL();
}
