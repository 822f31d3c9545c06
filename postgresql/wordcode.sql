-- wordcode: packs short words into 32-bit codes and gets them back.
-- Codes are the 32 bits as a signed integer, so that a code fits an integer
-- column (code::bigint & 4294967295 reads it as unsigned). The forms with a
-- model take a fingerprint (8 hexadecimal digits) of a shipped model or of
-- one stored in wordcode_models, a model file's text (any argument holding
-- a newline), or a name: a shipped model's, or that of a model file in the
-- server's share directory under wordcode/, immutable as long as that file
-- does not change.
\echo Use "CREATE EXTENSION wordcode" to load this file. \quit

-- Whoever may create objects in the extension's schema could put there a
-- function, operator or type that an unqualified name here would resolve
-- to, with the installer's rights: every name is pg_catalog's or found in
-- full (integer, bigint and boolean are pg_catalog's by the grammar itself).

CREATE FUNCTION wordcode_encode(word pg_catalog.text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_encode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_encode(word pg_catalog.text, model pg_catalog.text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_encode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_encode(pg_catalog.text) IS
    'the code of a word, its 32 bits as a signed integer';
COMMENT ON FUNCTION wordcode_encode(pg_catalog.text, pg_catalog.text) IS
    'the code of a word with the model, its 32 bits as a signed integer';

-- A bigint, so that an integer (signed) code and the unsigned number both
-- fit; an integer casts to it implicitly.
CREATE FUNCTION wordcode_decode(code bigint) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_decode(code bigint, model pg_catalog.text) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_decode(bigint) IS
    'the text a code (-2147483648 to 4294967295) decodes to, without its padding';
COMMENT ON FUNCTION wordcode_decode(bigint, pg_catalog.text) IS
    'the text a code (-2147483648 to 4294967295) decodes to with the model, without its padding';

CREATE FUNCTION wordcode_exact(word pg_catalog.text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_exact' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_exact(word pg_catalog.text, model pg_catalog.text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_exact' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_exact(pg_catalog.text) IS
    'whether the code decodes to the word itself, upper case folded';
COMMENT ON FUNCTION wordcode_exact(pg_catalog.text, pg_catalog.text) IS
    'whether the code decodes to the word itself with the model, upper case folded';

CREATE FUNCTION wordcode_fits(word pg_catalog.text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_fits' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_fits(word pg_catalog.text, model pg_catalog.text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_fits' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_fits(pg_catalog.text) IS
    'whether the code decodes to the word, case folded, padding allowed after it';
COMMENT ON FUNCTION wordcode_fits(pg_catalog.text, pg_catalog.text) IS
    'whether the code decodes to the word with the model, case folded, padding allowed';

CREATE FUNCTION wordcode_hex(code integer) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_hex' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_hex(integer) IS 'a code as wordcode prints it: 8 hexadecimal digits';

CREATE FUNCTION wordcode_code(hex pg_catalog.text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_code(pg_catalog.text) IS
    'a code that wordcode prints (1 to 8 hexadecimal digits, 0x allowed), as a signed integer';

CREATE FUNCTION wordcode_fingerprint() RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_fingerprint' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_fingerprint(model pg_catalog.text) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_fingerprint' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_fingerprint() IS 'the built-in model''s fingerprint, in hex';
COMMENT ON FUNCTION wordcode_fingerprint(pg_catalog.text) IS 'the model''s fingerprint, in hex';

-- The built-in model this script was written for: the module serves no
-- database whose script declares another (the build writes it in). Its body
-- names nothing: a literal of the type it returns.
CREATE FUNCTION wordcode_built_in_fingerprint() RETURNS pg_catalog.text
    LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT '@WORDCODE_BUILT_IN_FINGERPRINT@' $$;
COMMENT ON FUNCTION wordcode_built_in_fingerprint() IS
    'the fingerprint, in hex, of the built-in model that the extension''s SQL declares';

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
