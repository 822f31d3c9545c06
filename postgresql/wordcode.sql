-- wordcode: packs short words into 32-bit codes and gets them back.
-- Codes are the 32 bits as a signed integer, so that a code fits an integer
-- column (code::bigint & 4294967295 reads it as unsigned). The forms with a
-- model take a model file's text (any argument holding a newline) or the
-- name of a model file in the server's share directory under wordcode/;
-- by name they are immutable as long as that file does not change.
\echo Use "CREATE EXTENSION wordcode" to load this file. \quit

CREATE FUNCTION wordcode_encode(word text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_encode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_encode(word text, model text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_encode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_encode(text) IS 'the code of a word, its 32 bits as a signed integer';
COMMENT ON FUNCTION wordcode_encode(text, text) IS
    'the code of a word with the model, its 32 bits as a signed integer';

-- A bigint, so that an integer (signed) code and the unsigned number both
-- fit; an integer casts to it implicitly.
CREATE FUNCTION wordcode_decode(code bigint) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_decode(code bigint, model text) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_decode' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_decode(bigint) IS
    'the text a code (-2147483648 to 4294967295) decodes to, without its padding';
COMMENT ON FUNCTION wordcode_decode(bigint, text) IS
    'the text a code (-2147483648 to 4294967295) decodes to with the model, without its padding';

CREATE FUNCTION wordcode_exact(word text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_exact' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_exact(word text, model text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_exact' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_exact(text) IS
    'whether the code decodes to the word itself, upper case folded';
COMMENT ON FUNCTION wordcode_exact(text, text) IS
    'whether the code decodes to the word itself with the model, upper case folded';

CREATE FUNCTION wordcode_fits(word text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_fits' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_fits(word text, model text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'wordcode_pg_fits' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_fits(text) IS
    'whether the code decodes to the word, case folded, padding allowed after it';
COMMENT ON FUNCTION wordcode_fits(text, text) IS
    'whether the code decodes to the word with the model, case folded, padding allowed';

CREATE FUNCTION wordcode_hex(code integer) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_hex' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_hex(integer) IS 'a code as wordcode prints it: 8 hexadecimal digits';

CREATE FUNCTION wordcode_code(hex text) RETURNS integer
    AS 'MODULE_PATHNAME', 'wordcode_pg_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_code(text) IS
    'a code that wordcode prints (1 to 8 hexadecimal digits, 0x allowed), as a signed integer';

CREATE FUNCTION wordcode_fingerprint() RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_fingerprint' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION wordcode_fingerprint(model text) RETURNS text
    AS 'MODULE_PATHNAME', 'wordcode_pg_fingerprint' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION wordcode_fingerprint() IS 'the built-in model''s fingerprint, in hex';
COMMENT ON FUNCTION wordcode_fingerprint(text) IS 'the model''s fingerprint, in hex';

-- The built-in model this script was written for: the module serves no
-- database whose script declares another (the build writes it in).
CREATE FUNCTION wordcode_built_in_fingerprint() RETURNS text
    LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT '@WORDCODE_BUILT_IN_FINGERPRINT@' $$;
COMMENT ON FUNCTION wordcode_built_in_fingerprint() IS
    'the fingerprint, in hex, of the built-in model that the extension''s SQL declares';
