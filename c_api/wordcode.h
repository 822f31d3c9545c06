/* The C interface to wordcode: packs a short word into one 32-bit code and
 * gets it back, checks how well a word fits, and loads model files. C99,
 * for C programs and for any language's foreign-function calls.
 *
 * Every function but wordcode_version, wordcode_status_string,
 * wordcode_model_free, wordcode_model_fingerprint and wordcode_model_same_table
 * returns one of the WORDCODE_ statuses, never
 * aborts and never lets a C++ exception out. A null pointer where one is not
 * allowed, a word holding a NUL byte within its length, or a capacity of 0
 * is WORDCODE_ERROR_ARGUMENT, and then nothing at all is written.
 *
 * Words are (pointer, length) and need no NUL after them; any other byte is
 * allowed, and bytes outside the coder's alphabet code as it codes them. A
 * word's pointer may be null only when its length is 0.
 *
 * Functions that take a const model are safe to call from many threads at
 * once, on one model or many. A null model pointer means the built-in model. */
#ifndef WORDCODE_WORDCODE_H
#define WORDCODE_WORDCODE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    WORDCODE_OK = 0,
    WORDCODE_ERROR_ARGUMENT = 1, /* a null pointer, a NUL in a word, a capacity of 0 */
    WORDCODE_ERROR_MODEL = 2,    /* the model file is not a sound model, or cannot be read */
    WORDCODE_ERROR_MEMORY = 3    /* memory ran out */
};

/* A loaded model: opaque, made by wordcode_model_load or wordcode_model_parse
 * and released by wordcode_model_free. */
typedef struct wordcode_model wordcode_model;

/* What wordcode check says of a word. */
typedef struct {
    uint32_t code;
    int fits;    /* 1 when the code decodes to the word, case folded, padding allowed after it */
    int exact;   /* 1 when the decoded text, padding removed, is the word with upper case folded */
    double bits; /* 32 - log2 of the interval left after the word's last symbol
                    that is not a space; over 32 exactly when the word does not fit */
} wordcode_check_result;

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
const char* wordcode_version(void);

/* A status in words: a static string, distinct for each WORDCODE_ status,
 * and "unknown status" for any other value; never null. */
const char* wordcode_status_string(int status);

/* Loads the model file at path (NUL-terminated). On success *model is set to
 * a new model, to be released with wordcode_model_free. Otherwise *model is
 * left as it was and, when error is not null, the loader's message
 * ("FILE:LINE: REASON", or "FILE: REASON" for a fault of the whole file) is
 * written there, cut to error_capacity - 1 bytes (never inside a UTF-8
 * character) and NUL-terminated. error may be null; when it is not,
 * error_capacity must not be 0. Returns WORDCODE_ERROR_MODEL for a file that
 * cannot be read or is not a sound model. */
int wordcode_model_load(const char* path, wordcode_model** model, char* error,
                        size_t error_capacity);

/* As wordcode_model_load, for the length bytes of a model file's text held in
 * memory (text may be null when length is 0); name (NUL-terminated) stands
 * for the file's name in the message. */
int wordcode_model_parse(const char* text, size_t length, const char* name, wordcode_model** model,
                         char* error, size_t error_capacity);

/* Releases a model; a null pointer is ignored. */
void wordcode_model_free(wordcode_model* model);

/* The model's fingerprint, as wordcode model shows it in hex: store it beside
 * codes, which mean nothing without their model. */
uint32_t wordcode_model_fingerprint(const wordcode_model* model);

/* 1 when the two models hold the same table, so that they give every word
 * the same code; 0 otherwise. Null stands for the built-in model. The
 * fingerprint is a label of 32 bits that anyone can make a different table
 * carry: where two models of one fingerprint meet, this tells a copy from a
 * forgery. */
int wordcode_model_same_table(const wordcode_model* a, const wordcode_model* b);

/* *code = the word's code. */
int wordcode_encode(const wordcode_model* model, const char* word, size_t length, uint32_t* code);

/* Decodes code as wordcode decode prints it: writes the decoded text without
 * its padding (the spaces at its end), cut to capacity - 1 bytes and
 * NUL-terminated, to text, and, when length is not null, stores the whole
 * text's length (before any cut) in *length. No text is longer than 255. */
int wordcode_decode(const wordcode_model* model, uint32_t code, char* text, size_t capacity,
                    size_t* length);

/* *result = the code, the verdict and the bits of the word. */
int wordcode_check(const wordcode_model* model, const char* word, size_t length,
                   wordcode_check_result* result);

/* codes[i] = the code of the word of lengths[i] bytes at words[i], for i
 * below count; nothing is written unless every word is sound. With a count of
 * 0 the pointers may be null. */
int wordcode_encode_many(const wordcode_model* model, const char* const* words,
                         const size_t* lengths, size_t count, uint32_t* codes);

/* results[i] = what wordcode_check writes for the word of lengths[i] bytes
 * at words[i], for i below count; nothing is written unless every word is
 * sound. With a count of 0 the pointers may be null. */
int wordcode_check_many(const wordcode_model* model, const char* const* words,
                        const size_t* lengths, size_t count, wordcode_check_result* results);

/* Writes count slots of capacity bytes to texts: slot i, at texts + i *
 * capacity, as wordcode_decode writes codes[i] (the bytes after its NUL are
 * left as they were). With a count of 0 the pointers may be null; capacity
 * must not be 0 all the same. */
int wordcode_decode_many(const wordcode_model* model, const uint32_t* codes, size_t count,
                         char* texts, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* WORDCODE_WORDCODE_H */
