-- wordcode 0.3.0 to 1.0.0 (ALTER EXTENSION wordcode UPDATE). The built-in
-- model is the same, so no stored or indexed code changes, and nothing that
-- an index, a generated column or a view may use is dropped unless nothing
-- uses it. What it leaves is what CREATE EXTENSION wordcode of 1.0.0 makes.
\echo Use "ALTER EXTENSION wordcode UPDATE" to load this file. \quit

-- The forms with a model take a model file's text too.
COMMENT ON FUNCTION wordcode_encode(text, text) IS
    'the code of a word with the model, its 32 bits as a signed integer';
COMMENT ON FUNCTION wordcode_exact(text, text) IS
    'whether the code decodes to the word itself with the model, upper case folded';
COMMENT ON FUNCTION wordcode_fits(text, text) IS
    'whether the code decodes to the word with the model, case folded, padding allowed';
COMMENT ON FUNCTION wordcode_fingerprint(text) IS 'the model''s fingerprint, in hex';

-- wordcode_decode takes a bigint, so that the unsigned number of a code
-- decodes too; an integer casts to it implicitly, so every call stays
-- valid. An argument's type cannot change in place: each integer form is
-- dropped when only the extension holds it. One that a view, an index or a
-- column uses stays, beside the bigint form, so that what uses it keeps
-- working; the warning says how to finish.
DO $$
DECLARE
    form text;
    old regprocedure;
    users text;
BEGIN
    FOREACH form IN ARRAY ARRAY['wordcode_decode(integer)', 'wordcode_decode(integer, text)'] LOOP
        old := to_regprocedure(form);
        CONTINUE WHEN old IS NULL;  -- dropped by hand already
        SELECT string_agg(DISTINCT pg_describe_object(classid, objid, objsubid), ', ')
            INTO users FROM pg_depend
            WHERE refclassid = 'pg_proc'::regclass AND refobjid = old AND deptype <> 'e';
        IF users IS NULL THEN
            EXECUTE format('DROP FUNCTION %s', old);
        ELSE
            RAISE WARNING '% stays beside wordcode_decode(bigint), since % uses it', old, users
                USING HINT = format('Once they use the bigint form (give wordcode_decode a '
                    'bigint: code::bigint), drop it: ALTER EXTENSION wordcode DROP FUNCTION '
                    '%1$s; DROP FUNCTION %1$s;', old);
        END IF;
    END LOOP;
END
$$;

CREATE FUNCTION wordcode_decode(code bigint) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_decode(code bigint, model text) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_decode(bigint) IS
    'the text a code (-2147483648 to 4294967295) decodes to, without its padding';
COMMENT ON FUNCTION wordcode_decode(bigint, text) IS
    'the text a code (-2147483648 to 4294967295) decodes to with the model, without its padding';

CREATE FUNCTION wordcode_code(hex text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_code(text) IS
    'a code that wordcode prints (1 to 8 hexadecimal digits, 0x allowed), as a signed integer';

-- The built-in model this script was written for: the module serves no
-- database whose script declares another (the build writes it in).
CREATE FUNCTION wordcode_built_in_fingerprint() RETURNS text
    LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT '@WORDCODE_BUILT_IN_FINGERPRINT@' $$;
COMMENT ON FUNCTION wordcode_built_in_fingerprint() IS
    'the fingerprint, in hex, of the built-in model that the extension''s SQL declares';
