/* The check of the extension's SQL against the module: the script declares
 * the built-in model it was written for as the SQL function
 * wordcode_built_in_fingerprint(), beside the functions it declares, and the
 * module compares that with its own built-in model once per backend, and
 * again after any function of the database has changed (the script's own
 * among them, by ALTER EXTENSION UPDATE, DROP or CREATE EXTENSION, in this
 * backend or another). A script that declares none is 0.3.0's, the first.
 * Only a function of the extension itself declares: anyone allowed to create
 * functions in the extension's schema could put one of that name there, and
 * the module runs the declaration with the caller's rights. So nothing here
 * is looked up on the caller's search_path: the declaring function is found
 * in the catalog, in the called function's own schema, and its body names
 * nothing (a literal of the type it returns), so that an object planted
 * anywhere on that path, pg_temp included, is never what runs. */
#include "script_check.h"

#include <string.h>

#include "access/htup_details.h"
#include "catalog/dependency.h"
#include "catalog/pg_proc.h"
#include "utils/builtins.h"
#include "utils/inval.h"
#include "utils/snapmgr.h"
#include "utils/syscache.h"

#include <wordcode/wordcode.h>

#include "hex_digits.h"

static const char kDeclaringFunction[] = "wordcode_built_in_fingerprint";
/* The built-in model of 0.3.0, whose script declares none. */
static const char kUndeclaredFingerprint[] = "19094809";

/* Changes of functions seen, and their count when the script was last found
 * matching: a change during a check makes the next call check again. */
static uint64 changes = 1;
static uint64 matched_at;

static void forget_check(Datum argument, int cache, uint32 hash) {
    (void)argument;
    (void)cache;
    (void)hash;
    ++changes;
}

void wordcode_pg_watch_script(void) {
    CacheRegisterSyscacheCallback(PROCOID, forget_check, (Datum)0);
}

static Oid namespace_of(Oid function) {
    HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(function));
    Oid namespace;
    if (!HeapTupleIsValid(tuple)) {
        elog(ERROR, "cache lookup failed for function %u", function);
    }
    namespace = ((Form_pg_proc)GETSTRUCT(tuple))->pronamespace;
    ReleaseSysCache(tuple);
    return namespace;
}

/* What the function returns, run where the call may have no snapshot (an
 * SQL function reads its surrounding query's). */
static char* declared_text(Oid function) {
    const bool push = !ActiveSnapshotSet();
    Datum declared;
    if (push) {
        PushActiveSnapshot(GetTransactionSnapshot());
    }
    declared = OidFunctionCall0(function);
    if (push) {
        PopActiveSnapshot();
    }
    return TextDatumGetCString(declared);
}

/* The fingerprint that the script of the called function's extension
 * declares: that of its schema's declaring function when the function is a
 * member of the same extension. A function called outside any extension (a
 * user's own declaration of the module's symbol) has no script to check. */
static char* declared_fingerprint(FunctionCallInfo fcinfo) {
    const Oid called = fcinfo->flinfo->fn_oid;
    const Oid extension = getExtensionOfObject(ProcedureRelationId, called);
    const Oid declaring = GetSysCacheOid3(
        PROCNAMEARGSNSP, Anum_pg_proc_oid, CStringGetDatum(kDeclaringFunction),
        PointerGetDatum(buildoidvector(NULL, 0)), ObjectIdGetDatum(namespace_of(called)));
    if (!OidIsValid(extension) || !OidIsValid(declaring) ||
        getExtensionOfObject(ProcedureRelationId, declaring) != extension) {
        return pstrdup(kUndeclaredFingerprint);
    }
    return declared_text(declaring);
}

void wordcode_pg_check_script(FunctionCallInfo fcinfo) {
    const uint64 checked_at = changes;
    char own[9];
    char* declared;
    /* A call from C, without a function of the catalog, has no script. */
    if (matched_at == checked_at || fcinfo->flinfo == NULL || !OidIsValid(fcinfo->flinfo->fn_oid)) {
        return;
    }
    wordcode_pg_fingerprint_hex(wordcode_model_fingerprint(NULL), own);
    declared = declared_fingerprint(fcinfo);
    if (strcmp(declared, own) != 0) {
        ereport(ERROR,
                (errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
                 errmsg("the wordcode extension's SQL declares built-in model %s, but its module "
                        "(wordcode %s) codes with built-in model %s",
                        declared, wordcode_version(), own),
                 errhint("The extension's SQL and its module are from different versions: run "
                         "ALTER EXTENSION wordcode UPDATE, or install the module that matches "
                         "the extension's SQL.")));
    }
    pfree(declared);
    matched_at = checked_at;
}
