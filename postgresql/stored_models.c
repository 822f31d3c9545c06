/* Stored models are read from the table directly, by its primary key's
 * index, which needs no SQL text, so no operator or function that a caller
 * can resolve elsewhere takes part; it works alike in a parallel worker,
 * during CREATE INDEX and within COPY. Rows are written through SPI with the
 * schema and table named in full, so that the table's privileges and
 * triggers apply. */
#include "stored_models.h"

#include "access/genam.h"
#include "access/htup_details.h"
#include "access/skey.h"
#include "access/stratnum.h"
#include "access/table.h"
#include "catalog/dependency.h"
#include "catalog/pg_class.h"
#include "catalog/pg_extension.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "utils/builtins.h"
#include "utils/fmgroids.h"
#include "utils/lsyscache.h"
#include "utils/rel.h"
#include "utils/relcache.h"
#include "utils/snapmgr.h"

static const char kTableName[] = "wordcode_models";

enum { kFingerprintColumn = 1, kModelColumn = 2 };

static Oid extension_schema(Oid extension) {
    Relation catalog = table_open(ExtensionRelationId, AccessShareLock);
    ScanKeyData key;
    SysScanDesc scan;
    HeapTuple tuple;
    Oid schema = InvalidOid;
    ScanKeyInit(&key, Anum_pg_extension_oid, BTEqualStrategyNumber, F_OIDEQ,
                ObjectIdGetDatum(extension));
    scan = systable_beginscan(catalog, ExtensionOidIndexId, true, NULL, 1, &key);
    tuple = systable_getnext(scan);
    if (HeapTupleIsValid(tuple)) {
        schema = ((Form_pg_extension)GETSTRUCT(tuple))->extnamespace;
    }
    systable_endscan(scan);
    table_close(catalog, AccessShareLock);
    return schema;
}

Oid wordcode_pg_models_table(Oid function) {
    Oid extension;
    Oid schema;
    Oid table;
    if (!OidIsValid(function)) {
        return InvalidOid;
    }
    extension = getExtensionOfObject(ProcedureRelationId, function);
    if (!OidIsValid(extension)) {
        return InvalidOid;
    }
    schema = extension_schema(extension);
    table = OidIsValid(schema) ? get_relname_relid(kTableName, schema) : InvalidOid;
    /* A table of that name that the extension does not hold is anyone's. */
    if (!OidIsValid(table) || get_rel_relkind(table) != RELKIND_RELATION ||
        getExtensionOfObject(RelationRelationId, table) != extension) {
        return InvalidOid;
    }
    return table;
}

text* wordcode_pg_stored_model(Oid table, const char* fingerprint) {
    /* Within a query the snapshot is its own (a worker's is its leader's);
     * outside one, as of now. */
    const bool push = !ActiveSnapshotSet();
    Relation relation;
    Oid index;
    ScanKeyData key;
    SysScanDesc scan;
    HeapTuple tuple;
    text* model = NULL;
    if (push) {
        PushActiveSnapshot(GetTransactionSnapshot());
    }
    relation = table_open(table, AccessShareLock);
    index = RelationGetPrimaryKeyIndex(relation);
    /* The C collation: a fingerprint is ASCII, and texteq needs one. */
    ScanKeyInit(&key, kFingerprintColumn, BTEqualStrategyNumber, F_TEXTEQ,
                CStringGetTextDatum(fingerprint));
    scan = systable_beginscan(relation, index, OidIsValid(index), GetActiveSnapshot(), 1, &key);
    tuple = systable_getnext(scan);
    if (HeapTupleIsValid(tuple)) {
        bool is_null = false;
        const Datum value = heap_getattr(tuple, kModelColumn, RelationGetDescr(relation), &is_null);
        if (!is_null) {
            model = DatumGetTextPCopy(value);
        }
    }
    systable_endscan(scan);
    table_close(relation, AccessShareLock);
    if (push) {
        PopActiveSnapshot();
    }
    return model;
}

void wordcode_pg_store_model(Oid table, const char* fingerprint, const text* model) {
    Oid types[2] = {TEXTOID, TEXTOID};
    Datum values[2];
    const char* schema = get_namespace_name(get_rel_namespace(table));
    char* statement;
    int status;
    if (schema == NULL) {
        elog(ERROR, "cache lookup failed for the schema of relation %u", table);
    }
    statement = psprintf("INSERT INTO %s.%s (fingerprint, model) VALUES ($1, $2)",
                         quote_identifier(schema), quote_identifier(kTableName));
    values[0] = CStringGetTextDatum(fingerprint);
    values[1] = PointerGetDatum(model);
    if (SPI_connect() != SPI_OK_CONNECT) {
        elog(ERROR, "SPI_connect failed");
    }
    status = SPI_execute_with_args(statement, 2, types, values, NULL, false, 0);
    if (status != SPI_OK_INSERT) {
        elog(ERROR, "storing the model failed: SPI status %d", status);
    }
    SPI_finish();
    pfree(statement);
}
