-- wordcode 1.0.0 to 1.1.0 (ALTER EXTENSION wordcode UPDATE): models stored
-- in the database and named by fingerprint. It adds only, so no index,
-- generated column or view changes; what it leaves is what CREATE EXTENSION
-- wordcode of 1.1.0 makes.
\echo Use "ALTER EXTENSION wordcode UPDATE" to load this file. \quit

-- Models stored in the database, each under its fingerprint, so that a
-- database carries the models its codes are made with (pg_dump dumps the
-- rows). The module reads them by fingerprint; a row is checked as it
-- enters (also when pg_restore copies it in) and never changes.
CREATE TABLE wordcode_models (
    fingerprint pg_catalog.text PRIMARY KEY,
    model pg_catalog.text NOT NULL
);
CREATE FUNCTION wordcode_models_insert() RETURNS pg_catalog.trigger
    AS 'MODULE_PATHNAME', 'wordcode_pg_models_insert' LANGUAGE C;
CREATE FUNCTION wordcode_models_update() RETURNS pg_catalog.trigger
    AS 'MODULE_PATHNAME', 'wordcode_pg_models_update' LANGUAGE C;
COMMENT ON FUNCTION wordcode_models_insert() IS
    'refuses a row of wordcode_models that is not a sound model of its fingerprint';
COMMENT ON FUNCTION wordcode_models_update() IS 'refuses any change of a stored model';
CREATE FUNCTION wordcode_add_model(model pg_catalog.text) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_add_model' LANGUAGE C VOLATILE STRICT;
COMMENT ON FUNCTION wordcode_add_model(pg_catalog.text) IS
    'stores a model''s text in wordcode_models and gives its fingerprint, in hex';

-- The statements that name the table and the function: the extension is
-- relocatable, so its schema is found in the catalog and named in full, and
-- its owner is the extension's own (in an update, the updating role may be
-- another). Reading models is open to all (REFERENCES for a column that
-- keeps a table's model); storing and removing one is the owner's.
DO $$
DECLARE
    previous_path pg_catalog.text := pg_catalog.current_setting('search_path');
    schema_name pg_catalog.text;
    owner_name pg_catalog.text;
    models pg_catalog.text;
BEGIN
    PERFORM pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', true);
    SELECT n.nspname, pg_catalog.pg_get_userbyid(e.extowner)
        INTO STRICT schema_name, owner_name
        FROM pg_catalog.pg_extension e
        JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) e.extnamespace
        WHERE e.extname OPERATOR(pg_catalog.=) 'wordcode';
    models := pg_catalog.format('%I.wordcode_models', schema_name);
    PERFORM pg_catalog.pg_extension_config_dump(models::pg_catalog.regclass, '');
    EXECUTE pg_catalog.format('CREATE TRIGGER wordcode_models_insert BEFORE INSERT ON %s '
        'FOR EACH ROW EXECUTE FUNCTION %I.wordcode_models_insert()', models, schema_name);
    EXECUTE pg_catalog.format('CREATE TRIGGER wordcode_models_update BEFORE UPDATE ON %s '
        'FOR EACH ROW EXECUTE FUNCTION %I.wordcode_models_update()', models, schema_name);
    EXECUTE pg_catalog.format('COMMENT ON TABLE %s IS %L', models,
        'models stored by wordcode_add_model, each under its fingerprint');
    EXECUTE pg_catalog.format('REVOKE ALL ON TABLE %s FROM PUBLIC', models);
    EXECUTE pg_catalog.format('GRANT SELECT, REFERENCES ON TABLE %s TO PUBLIC', models);
    EXECUTE pg_catalog.format('GRANT INSERT, DELETE ON TABLE %s TO %I', models, owner_name);
    EXECUTE pg_catalog.format('REVOKE ALL ON FUNCTION %I.wordcode_add_model(pg_catalog.text) '
        'FROM PUBLIC', schema_name);
    EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %I.wordcode_add_model(pg_catalog.text) '
        'TO %I', schema_name, owner_name);
    PERFORM pg_catalog.set_config('search_path', previous_path, true);
END
$$;
