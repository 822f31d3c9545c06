-- wordcode 0.3.0 to 1.0.0 (ALTER EXTENSION wordcode UPDATE). The built-in
-- model is the same, so no stored or indexed code changes, and nothing that
-- an index, a generated column or a view may use is dropped unless nothing
-- uses it. What it leaves is what CREATE EXTENSION wordcode of 1.0.0 makes.
\echo Use "ALTER EXTENSION wordcode UPDATE" to load this file. \quit

-- Whoever may create objects in the extension's schema (or anywhere on the
-- search_path) could put there a function, operator or type that an
-- unqualified name here would resolve to, and it would run with the rights of
-- the role that updates. So every name is pg_catalog's or found in full:
-- integer, bigint and boolean are pg_catalog's by the grammar itself.

-- The forms with a model take a model file's text too.
COMMENT ON FUNCTION wordcode_encode(pg_catalog.text, pg_catalog.text) IS
    'the code of a word with the model, its 32 bits as a signed integer';
COMMENT ON FUNCTION wordcode_exact(pg_catalog.text, pg_catalog.text) IS
    'whether the code decodes to the word itself with the model, upper case folded';
COMMENT ON FUNCTION wordcode_fits(pg_catalog.text, pg_catalog.text) IS
    'whether the code decodes to the word with the model, case folded, padding allowed';
COMMENT ON FUNCTION wordcode_fingerprint(pg_catalog.text) IS 'the model''s fingerprint, in hex';

-- wordcode_decode takes a bigint, so that the unsigned number of a code
-- decodes too; an integer casts to it implicitly, so every call stays
-- valid. An argument's type cannot change in place: each integer form is
-- dropped when only the extension holds it. One that a view, an index or a
-- column uses stays, beside the bigint form, so that what uses it keeps
-- working; the warning says how to finish. The extension is relocatable, so
-- its schema is found in the catalog; the block resolves names in
-- pg_catalog only and gives the script back its search_path at its end.
DO $$
DECLARE
    previous_path pg_catalog.text := pg_catalog.current_setting('search_path');
    extension pg_catalog.oid;
    schema_name pg_catalog.text;
    form pg_catalog.text;
    old pg_catalog.regprocedure;
    users pg_catalog.text;
BEGIN
    PERFORM pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', true);
    SELECT e.oid, n.nspname INTO STRICT extension, schema_name
        FROM pg_catalog.pg_extension e
        JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) e.extnamespace
        WHERE e.extname OPERATOR(pg_catalog.=) 'wordcode';
    FOREACH form IN ARRAY ARRAY['wordcode_decode(integer)',
                                'wordcode_decode(integer, pg_catalog.text)']::pg_catalog.text[] LOOP
        old := pg_catalog.to_regprocedure(pg_catalog.format('%I.%s', schema_name, form));
        -- Dropped by hand already, or not the extension's own.
        CONTINUE WHEN old IS NULL OR NOT EXISTS (SELECT FROM pg_catalog.pg_depend d
            WHERE d.classid OPERATOR(pg_catalog.=) 'pg_catalog.pg_proc'::pg_catalog.regclass
              AND d.objid OPERATOR(pg_catalog.=) old
              AND d.refclassid OPERATOR(pg_catalog.=) 'pg_catalog.pg_extension'::pg_catalog.regclass
              AND d.refobjid OPERATOR(pg_catalog.=) extension
              AND d.deptype OPERATOR(pg_catalog.=) 'e'::pg_catalog."char");
        SELECT pg_catalog.string_agg(DISTINCT pg_catalog.pg_describe_object(d.classid, d.objid,
                                                                           d.objsubid), ', ')
            INTO users FROM pg_catalog.pg_depend d
            WHERE d.refclassid OPERATOR(pg_catalog.=) 'pg_catalog.pg_proc'::pg_catalog.regclass
              AND d.refobjid OPERATOR(pg_catalog.=) old
              AND d.deptype OPERATOR(pg_catalog.<>) 'e'::pg_catalog."char";
        -- A regprocedure prints in full here, its schema being off the path.
        IF users IS NULL THEN
            EXECUTE pg_catalog.format('DROP FUNCTION %s', old);
        ELSE
            RAISE WARNING '% stays beside %, since % uses it', old,
                pg_catalog.format('%I.wordcode_decode(bigint)', schema_name), users
                USING HINT = pg_catalog.format('Once they use the bigint form (give '
                    'wordcode_decode a bigint: code::bigint), drop it: ALTER EXTENSION wordcode '
                    'DROP FUNCTION %1$s; DROP FUNCTION %1$s;', old);
        END IF;
    END LOOP;
    PERFORM pg_catalog.set_config('search_path', previous_path, true);
END
$$;

CREATE FUNCTION wordcode_decode(code bigint) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_decode(code bigint, model pg_catalog.text) RETURNS pg_catalog.text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_decode(bigint) IS
    'the text a code (-2147483648 to 4294967295) decodes to, without its padding';
COMMENT ON FUNCTION wordcode_decode(bigint, pg_catalog.text) IS
    'the text a code (-2147483648 to 4294967295) decodes to with the model, without its padding';

CREATE FUNCTION wordcode_code(hex pg_catalog.text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_code(pg_catalog.text) IS
    'a code that wordcode prints (1 to 8 hexadecimal digits, 0x allowed), as a signed integer';

-- The built-in model this script was written for: the module serves no
-- database whose script declares another (the build writes it in). Its body
-- names nothing: a literal of the type it returns.
CREATE FUNCTION wordcode_built_in_fingerprint() RETURNS pg_catalog.text
    LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT '@WORDCODE_BUILT_IN_FINGERPRINT@' $$;
COMMENT ON FUNCTION wordcode_built_in_fingerprint() IS
    'the fingerprint, in hex, of the built-in model that the extension''s SQL declares';
