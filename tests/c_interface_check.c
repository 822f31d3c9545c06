/* The C interface from C99, for the tests that compare it with wordcode:
 *   c_interface_check encode [MODEL]   words on standard input, a code a line
 *   c_interface_check decode [MODEL]   codes (hex) on standard input, a text a line
 *   c_interface_check check [MODEL]    words: "CODE FITS EXACT BITS" a line
 *   c_interface_check load [MODEL]     the model's fingerprint, or the loader's message
 *   c_interface_check errors VERSION MODEL   every error path and cut; silent when sound
 * Each word is coded by every function that codes it, which must agree;
 * exit status 0, 1 for a check that failed, 2 for bad usage or input. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wordcode/wordcode.h>

/* Shared by the whole run: expect() adds to it and main() reads it once at the end, so a failed
   check changes the exit status without stopping the checks after it. */
static int failures = 0;

/* Reports to standard error, which keeps standard output down to the lines that are compared with
   wordcode's. */
static void expect(int holds, const char* what, int line) {
    if (!holds) {
        fprintf(stderr, "c_interface_check.c:%d: failed: %s\n", line, what);
        ++failures;
    }
}
/* The condition is evaluated exactly once and, unlike assert, is not dropped under NDEBUG. That
   matters because many conditions hold the very call that fills the variables used further on. */
#define EXPECT(condition) expect((condition) != 0, #condition, __LINE__)

/* Lines of standard input, LF or CR LF ended, any other byte kept. */
typedef struct {
    /* Owned, one allocation per line, each with a NUL after its bytes. Stays NULL when the input
       is empty. */
    char** lines;
    /* Bytes in each line, without the closing NUL. A line may itself hold NUL bytes, so strlen
       could give a smaller figure. */
    size_t* lengths;
    /* Lines stored, not room allocated: the capacity is known only to readLines() while it runs. */
    size_t count;
} Lines;

/* With a null block this is a plain allocation, its bytes not set. It exits rather than return
   NULL, so callers use the result unchecked, but they must replace their old pointer with it. */
static void* grown(void* block, size_t size) {
    void* larger = realloc(block, size);
    if (larger == NULL) {
        fprintf(stderr, "c_interface_check: out of memory\n");
        exit(2);
    }
    return larger;
}

/* Returns a line the caller must free, or NULL at the end of input, in which case *length is not
   written. */
static char* readLine(FILE* in, size_t* length) {
    size_t size = 0;
    size_t capacity = 64;
    char* line = grown(NULL, capacity);
    /* An int, not a char, so that EOF stays distinct from the byte 0xFF. */
    int c;
    while ((c = getc(in)) != EOF && c != '\n') {
        /* Keeps one byte free for the NUL: with a capacity of 64 the block doubles once 63 bytes
           are stored, before the 64th goes in. */
        if (size + 1 >= capacity) {
            capacity *= 2;
            line = grown(line, capacity);
        }
        line[size++] = (char)c;
    }
    /* Only an end with nothing read ends the input. "a\n" gives one line, "a\n\n" gives two, the
       second empty, and a last line without its LF is still returned. */
    if (c == EOF && size == 0) {
        free(line);
        return NULL;
    }
    if (size > 0 && line[size - 1] == '\r') {
        --size;
    }
    line[size] = '\0';
    *length = size;
    return line;
}

/* Takes over each line from readLine(); the caller releases them all with freeLines(). */
static Lines readLines(FILE* in) {
    Lines all = {NULL, NULL, 0};
    size_t capacity = 0;
    size_t length = 0;
    char* line;
    while ((line = readLine(in, &length)) != NULL) {
        if (all.count == capacity) {
            /* Room goes 256, 512, 1024 and so on. Both arrays grow together, so one capacity holds
               for the two. */
            capacity = capacity == 0 ? 256 : capacity * 2;
            all.lines = grown(all.lines, capacity * sizeof *all.lines);
            all.lengths = grown(all.lengths, capacity * sizeof *all.lengths);
        }
        all.lines[all.count] = line;
        all.lengths[all.count] = length;
        ++all.count;
    }
    return all;
}

/* Leaves the pointers and the count as they were, so the structure must not be used again
   afterwards. */
static void freeLines(Lines* all) {
    size_t i;
    for (i = 0; i < all->count; ++i) {
        free(all->lines[i]);
    }
    free(all->lines);
    free(all->lengths);
}

/* Codes the words in one batch, then each again through wordcode_encode and wordcode_check. A
   disagreement is counted, yet the batch's code is still printed. */
static int runEncode(const wordcode_model* model) {
    Lines words = readLines(stdin);
    /* The extra element keeps the size above zero for empty input: realloc may return NULL for a
       size of 0, which grown() would take for lack of memory. */
    uint32_t* codes = grown(NULL, (words.count + 1) * sizeof *codes);
    size_t i;
    /* The cast is needed because C does not convert char** to const char* const* by itself. A word
       holding a NUL makes the whole batch refused, so the run ends here with nothing printed. */
    if (wordcode_encode_many(model, (const char* const*)words.lines, words.lengths, words.count,
                             codes) != WORDCODE_OK) {
        fprintf(stderr, "c_interface_check: wordcode_encode_many failed\n");
        return 2;
    }
    for (i = 0; i < words.count; ++i) {
        uint32_t code = 0;
        wordcode_check_result result;
        EXPECT(wordcode_encode(model, words.lines[i], words.lengths[i], &code) == WORDCODE_OK);
        EXPECT(wordcode_check(model, words.lines[i], words.lengths[i], &result) == WORDCODE_OK);
        EXPECT(code == codes[i] && result.code == codes[i]);
        printf("%08lX\n", (unsigned long)codes[i]);
    }
    free(codes);
    freeLines(&words);
    return 0;
}

/* Room for any decoded text and its NUL. */
enum { kTextCapacity = 256 };

/* Reads every code before decoding one, so a bad line ends the run with 2 and no text printed.
   Then the batch, the single call and a cut call must agree on each code. */
static int runDecode(const wordcode_model* model) {
    Lines lines = readLines(stdin);
    uint32_t* codes = grown(NULL, (lines.count + 1) * sizeof *codes);
    /* One block of equal slots, as wordcode_decode_many fills it: text i starts at byte i * 256. */
    char* texts = grown(NULL, (lines.count + 1) * kTextCapacity);
    size_t i;
    for (i = 0; i < lines.count; ++i) {
        char* end = NULL;
        const unsigned long code = strtoul(lines.lines[i], &end, 16);
        /* An empty line needs its own test, since strtoul would stop at once on the NUL and give
           0. The last bound matters where unsigned long is wider than 32 bits. */
        if (lines.lengths[i] == 0 || *end != '\0' || code > 0xFFFFFFFFUL) {
            fprintf(stderr, "c_interface_check: line %lu is not a code\n", (unsigned long)i + 1);
            return 2;
        }
        codes[i] = (uint32_t)code;
    }
    EXPECT(wordcode_decode_many(model, codes, lines.count, texts, kTextCapacity) == WORDCODE_OK);
    for (i = 0; i < lines.count; ++i) {
        const char* many = texts + i * kTextCapacity;
        char one[kTextCapacity];
        char cut[4];
        size_t length = 0;
        size_t cutLength = 0;
        EXPECT(wordcode_decode(model, codes[i], one, sizeof one, &length) == WORDCODE_OK);
        EXPECT(strcmp(one, many) == 0 && length == strlen(one));
        /* Cut to fit: the first bytes, and the whole length all the same. */
        EXPECT(wordcode_decode(model, codes[i], cut, sizeof cut, &cutLength) == WORDCODE_OK);
        EXPECT(cutLength == length && strncmp(cut, one, sizeof cut - 1) == 0);
        /* A buffer of 4 holds 3 bytes and the NUL: "apple" is cut to "app" while cutLength is
           still 5, and "ab" stays whole with length 2. */
        EXPECT(strlen(cut) == (length < sizeof cut - 1 ? length : sizeof cut - 1));
        printf("%s\n", many);
    }
    free(texts);
    free(codes);
    freeLines(&lines);
    return 0;
}

/* Compares the batch with the single call field by field and prints the single call's result. */
static int runCheck(const wordcode_model* model) {
    Lines words = readLines(stdin);
    wordcode_check_result* many = grown(NULL, (words.count + 1) * sizeof *many);
    size_t i;
    EXPECT(wordcode_check_many(model, (const char* const*)words.lines, words.lengths, words.count,
                               many) == WORDCODE_OK);
    for (i = 0; i < words.count; ++i) {
        wordcode_check_result result;
        EXPECT(wordcode_check(model, words.lines[i], words.lengths[i], &result) == WORDCODE_OK);
        /* The bits are compared with ==, so both calls must arrive at the very same double, not
           merely a close one. */
        EXPECT(result.code == many[i].code && result.fits == many[i].fits &&
               result.exact == many[i].exact && result.bits == many[i].bits);
        EXPECT((result.fits == 0 || result.fits == 1) && (result.exact == 0 || result.exact == 1));
        /* Seventeen significant digits are enough to give back the exact double when the figure is
           read again. */
        printf("%08lX %d %d %.17g\n", (unsigned long)result.code, result.fits, result.exact,
               result.bits);
    }
    free(many);
    freeLines(&words);
    return 0;
}

/* Ends the program with 2 on failure, whatever has been counted in failures. On success the caller
   owns the model and frees it. */
static void loadModelOrExit(const char* path, wordcode_model** model) {
    char error[512];
    if (wordcode_model_load(path, model, error, sizeof error) != WORDCODE_OK) {
        fprintf(stderr, "c_interface_check: %s\n", error);
        exit(2);
    }
}

/* Without a path, prints the fingerprint for the null model, the one the coding modes use when no
   MODEL is given. */
static int runLoad(const char* path) {
    wordcode_model* model = NULL;
    char error[512];
    int status;
    if (path == NULL) {
        printf("%08lX\n", (unsigned long)wordcode_model_fingerprint(NULL));
        return 0;
    }
    status = wordcode_model_load(path, &model, error, sizeof error);
    if (status != WORDCODE_OK) {
        /* A refused load must leave the pointer alone, so it still has the NULL it started with. */
        EXPECT(model == NULL);
        printf("%d %s\n", status, error);
        /* A refusal is a result to print here, not a failed check, so the status stays 0. */
        return 0;
    }
    printf("%08lX\n", (unsigned long)wordcode_model_fingerprint(model));
    wordcode_model_free(model);
    return 0;
}

/* A pointer value that a refused call must leave as it was. */
static char untouchedTarget;
/* An address no loaded model can have. It is only compared, never followed or freed. */
#define UNTOUCHED ((wordcode_model*)(void*)&untouchedTarget)

/* The outputs start from marker values (7, 99, "xxxxxxx"), so a refused call that writes something
   shows. The order matters: later checks use the code left by earlier ones. */
static void checkCodingArguments(void) {
    uint32_t code = 7;
    char text[8] = "xxxxxxx";
    size_t length = 99;
    wordcode_check_result result = {7, 7, 7, 7.0};
    /* A null word is refused only because its length is 3; with length 0 it is accepted below. */
    EXPECT(wordcode_encode(NULL, NULL, 3, &code) == WORDCODE_ERROR_ARGUMENT && code == 7);
    EXPECT(wordcode_encode(NULL, "ab\0c", 4, &code) == WORDCODE_ERROR_ARGUMENT && code == 7);
    EXPECT(wordcode_encode(NULL, "abc", 3, NULL) == WORDCODE_ERROR_ARGUMENT);
    /* A word's length, not a NUL, ends it; a null word of length 0 is the empty word. */
    EXPECT(wordcode_encode(NULL, "ab\0c", 2, &code) == WORDCODE_OK);
    {
        /* The two start from different values, and the lengths decide what is read: "abX" with
           length 2 must give the code that "ab\0c" gave with length 2. */
        uint32_t ab = 0;
        uint32_t empty = 1;
        EXPECT(wordcode_encode(NULL, "abX", 2, &ab) == WORDCODE_OK && ab == code);
        EXPECT(wordcode_encode(NULL, NULL, 0, &empty) == WORDCODE_OK);
        EXPECT(wordcode_encode(NULL, "", 0, &code) == WORDCODE_OK && code == empty);
    }
    EXPECT(wordcode_decode(NULL, 0, NULL, 8, &length) == WORDCODE_ERROR_ARGUMENT && length == 99);
    EXPECT(wordcode_decode(NULL, 0, text, 0, &length) == WORDCODE_ERROR_ARGUMENT && length == 99);
    EXPECT(strcmp(text, "xxxxxxx") == 0);
    EXPECT(wordcode_encode(NULL, "apple", 5, &code) == WORDCODE_OK);
    /* Room for the NUL alone is enough: the text comes out empty, but the length is still that of
       the whole word, 5. */
    EXPECT(wordcode_decode(NULL, code, text, 1, &length) == WORDCODE_OK);
    EXPECT(text[0] == '\0' && length == 5);
    EXPECT(wordcode_decode(NULL, code, text, 3, NULL) == WORDCODE_OK && strcmp(text, "ap") == 0);
    EXPECT(wordcode_decode(NULL, code, text, sizeof text, &length) == WORDCODE_OK);
    EXPECT(strcmp(text, "apple") == 0 && length == 5);
    EXPECT(wordcode_check(NULL, "apple", 5, NULL) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_check(NULL, "ap\0le", 5, &result) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_check(NULL, NULL, 1, &result) == WORDCODE_ERROR_ARGUMENT);
    /* After three refusals the markers must all remain. No accepted call could leave fits or exact
       at 7, as those are 0 or 1. */
    EXPECT(result.code == 7 && result.fits == 7 && result.exact == 7 && result.bits == 7.0);
    EXPECT(wordcode_check(NULL, "Apple", 5, &result) == WORDCODE_OK);
    /* code still holds the code of "apple", so this shows that "Apple" shares it and that the
       change of case still counts as exact. */
    EXPECT(result.code == code && result.fits == 1 && result.exact == 1 && result.bits < 32);
    EXPECT(wordcode_check(NULL, "communication", 13, &result) == WORDCODE_OK);
    EXPECT(result.fits == 0 && result.exact == 0 && result.bits > 32);
    EXPECT(wordcode_check(NULL, "C++", 3, &result) == WORDCODE_OK);
    /* Fitting and being exact are separate: this word fits in 32 bits but does not come back as it
       was written. */
    EXPECT(result.fits == 1 && result.exact == 0);
}

/* wordcode_check_many refuses as wordcode_encode_many does, writing nothing. */
static void checkManyArguments(const char* const* words, const size_t* lengths) {
    wordcode_check_result results[3];
    size_t soundLengths[3];
    /* Fills every byte, so an untouched 32-bit int reads 0x5A5A5A5A, a value that neither flag can
       take. */
    memset(results, 0x5A, sizeof results);
    EXPECT(wordcode_check_many(NULL, words, lengths, 3, results) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_check_many(NULL, NULL, lengths, 1, results) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_check_many(NULL, words, NULL, 1, results) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_check_many(NULL, words, lengths, 1, NULL) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(results[0].fits == 0x5A5A5A5A && results[2].exact == 0x5A5A5A5A);
    EXPECT(wordcode_check_many(NULL, NULL, NULL, 0, NULL) == WORDCODE_OK);
    memcpy(soundLengths, lengths, sizeof soundLengths);
    /* Shortens the second word to the part before its NUL, in a copy, so the caller's lengths keep
       the bad word for its own checks. */
    soundLengths[1] = 2;
    EXPECT(wordcode_check_many(NULL, words, soundLengths, 3, results) == WORDCODE_OK);
    {
        wordcode_check_result one;
        EXPECT(wordcode_check(NULL, "", 0, &one) == WORDCODE_OK);
        EXPECT(one.code == results[2].code && one.bits == results[2].bits);
    }
}

/* Each status has its own text, any other value the unknown text. */
static void checkStatusStrings(void) {
    const int statuses[] = {WORDCODE_OK, WORDCODE_ERROR_ARGUMENT, WORDCODE_ERROR_MODEL,
                            WORDCODE_ERROR_MEMORY};
    /* A status later given one of these values, such as 4, would have to leave this list. */
    const int unknown[] = {-12345, -1, 4, 9999};
    const size_t count = sizeof statuses / sizeof statuses[0];
    const char* unknownText = wordcode_status_string(-12345);
    size_t i, j;
    EXPECT(unknownText != NULL && unknownText[0] != '\0');
    for (i = 0; i < count; ++i) {
        const char* text = wordcode_status_string(statuses[i]);
        EXPECT(text != NULL && text[0] != '\0' && strcmp(text, unknownText) != 0);
        EXPECT(text == wordcode_status_string(statuses[i])); /* static */
        /* Comparing only with earlier statuses covers each pair once: 6 comparisons for 4
           statuses. */
        for (j = 0; j < i; ++j) {
            EXPECT(strcmp(text, wordcode_status_string(statuses[j])) != 0);
        }
    }
    for (i = 0; i < sizeof unknown / sizeof unknown[0]; ++i) {
        EXPECT(strcmp(wordcode_status_string(unknown[i]), unknownText) == 0);
    }
}

static void checkBatchArguments(void) {
    const char* words[3] = {"apple", "ba\0na", NULL};
    size_t lengths[3] = {5, 5, 0};
    uint32_t codes[3] = {7, 7, 7};
    char texts[2 * 8];
    EXPECT(wordcode_encode_many(NULL, words, lengths, 3, codes) == WORDCODE_ERROR_ARGUMENT);
    /* The first word is sound, yet its code must not be written either: one bad word refuses the
       batch as a whole. */
    EXPECT(codes[0] == 7 && codes[1] == 7 && codes[2] == 7);
    EXPECT(wordcode_encode_many(NULL, NULL, lengths, 1, codes) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_encode_many(NULL, words, NULL, 1, codes) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_encode_many(NULL, words, lengths, 1, NULL) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(codes[0] == 7);
    EXPECT(wordcode_encode_many(NULL, NULL, NULL, 0, NULL) == WORDCODE_OK);
    checkManyArguments(words, lengths);
    lengths[1] = 2; /* "ba" now, and the null word of length 0 is the empty word */
    EXPECT(wordcode_encode_many(NULL, words, lengths, 3, codes) == WORDCODE_OK);
    {
        uint32_t one = 0;
        EXPECT(wordcode_encode(NULL, "ba", 2, &one) == WORDCODE_OK && one == codes[1]);
        EXPECT(wordcode_encode(NULL, "", 0, &one) == WORDCODE_OK && one == codes[2]);
    }
    memset(texts, 'x', sizeof texts);
    EXPECT(wordcode_decode_many(NULL, codes, 2, texts, 0) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_decode_many(NULL, NULL, 2, texts, 8) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_decode_many(NULL, codes, 2, NULL, 8) == WORDCODE_ERROR_ARGUMENT);
    /* The count times 2 does not fit in size_t, so the call must refuse it rather than work with a
       wrapped size or read past the two codes. */
    EXPECT(wordcode_decode_many(NULL, codes, (size_t)-1, texts, 2) == WORDCODE_ERROR_ARGUMENT);
    /* A capacity of 0 is refused even with nothing to decode, while a capacity of 1 with the same
       null pointers is accepted below. */
    EXPECT(wordcode_decode_many(NULL, NULL, 0, NULL, 0) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(texts[0] == 'x' && texts[sizeof texts - 1] == 'x');
    EXPECT(wordcode_decode_many(NULL, NULL, 0, NULL, 1) == WORDCODE_OK);
    /* Slots of 4 bytes: each cut to 3 and ended, the bytes after untouched. */
    EXPECT(wordcode_decode_many(NULL, codes, 2, texts, 4) == WORDCODE_OK);
    /* The 16 bytes begin "app", NUL, "ba", NUL, 'x': the last byte of the second slot lies after
       its NUL and keeps its filling. */
    EXPECT(strcmp(texts, "app") == 0 && strcmp(texts + 4, "ba") == 0 && texts[7] == 'x');
}

static void checkModelArguments(const char* modelPath) {
    wordcode_model* model = UNTOUCHED;
    char error[64];
    char cut[8];
    static const char shortText[] = "wordcode-model 1\n";
    /* Leaves out the closing NUL, which is not part of the model text. */
    const size_t shortLength = sizeof shortText - 1;
    memset(error, 'x', sizeof error);
    EXPECT(wordcode_model_load(NULL, &model, error, sizeof error) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_model_load(modelPath, NULL, error, sizeof error) == WORDCODE_ERROR_ARGUMENT);
    /* A buffer with size 0 is refused, but a null buffer with size 0 is accepted further down and
       simply gets no message. */
    EXPECT(wordcode_model_load(modelPath, &model, error, 0) == WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_model_parse(NULL, 5, "name", &model, error, sizeof error) ==
           WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_model_parse(shortText, shortLength, NULL, &model, error, sizeof error) ==
           WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_model_parse(shortText, shortLength, "name", NULL, error, sizeof error) ==
           WORDCODE_ERROR_ARGUMENT);
    EXPECT(wordcode_model_parse(shortText, shortLength, "name", &model, error, 0) ==
           WORDCODE_ERROR_ARGUMENT);
    /* Checked before any call that may write a message, while the filling must still be whole. */
    EXPECT(model == UNTOUCHED && error[0] == 'x' && error[sizeof error - 1] == 'x');

    /* A bad model: the loader's message, whole or cut to fit, and no model. */
    EXPECT(wordcode_model_parse(shortText, shortLength, "short.model", &model, error,
                                sizeof error) == WORDCODE_ERROR_MODEL);
    EXPECT(model == UNTOUCHED && strncmp(error, "short.model:1: ", 15) == 0);
    EXPECT(wordcode_model_parse(shortText, shortLength, "short.model", &model, cut, sizeof cut) ==
           WORDCODE_ERROR_MODEL);
    /* Seven bytes and the NUL fit, so the cut message must read "short.m". */
    EXPECT(strlen(cut) == sizeof cut - 1 && strncmp(cut, error, sizeof cut - 1) == 0);
    EXPECT(wordcode_model_parse(shortText, shortLength, "short.model", &model, cut, 1) ==
           WORDCODE_ERROR_MODEL);
    EXPECT(cut[0] == '\0');
    EXPECT(wordcode_model_parse(shortText, shortLength, "short.model", &model, NULL, 0) ==
           WORDCODE_ERROR_MODEL);
    /* Null text of length 0 counts as an empty model, so the error is the model's; null text of
       length 5 was an argument error above. */
    EXPECT(wordcode_model_parse(NULL, 0, "empty", &model, error, sizeof error) ==
           WORDCODE_ERROR_MODEL);
    EXPECT(strncmp(error, "empty:", 6) == 0);
    /* A cut never splits a UTF-8 character: "\xc3\xa9" is one. */
    EXPECT(wordcode_model_parse(shortText, shortLength, "\xc3\xa9\xc3\xa9", &model, cut, 4) ==
           WORDCODE_ERROR_MODEL);
    EXPECT(strcmp(cut, "\xc3\xa9") == 0);
    EXPECT(wordcode_model_load("no/such/dir/x.model", &model, error, sizeof error) ==
           WORDCODE_ERROR_MODEL);
    EXPECT(model == UNTOUCHED && strncmp(error, "no/such/dir/x.model: ", 21) == 0);

    wordcode_model_free(NULL);
}

/* The model file read whole, parsed from memory, is the model loaded from it. */
static void checkParsedModel(const char* modelPath) {
    wordcode_model* loaded = NULL;
    wordcode_model* parsed = NULL;
    /* Binary mode, so that no platform changes line ends and the parser sees the file's own bytes. */
    FILE* file = fopen(modelPath, "rb");
    char* text = grown(NULL, 1 << 16);
    size_t length;
    char error[256];
    uint32_t fromLoaded = 0;
    uint32_t fromParsed = 1;
    EXPECT(file != NULL);
    /* EXPECT only counts the failure, so the return has to be made here, before fread is given a
       null file. */
    if (file == NULL) {
        free(text);
        return;
    }
    /* One read of at most 65,536 bytes, so the model file must be no longer than that. */
    length = fread(text, 1, 1 << 16, file);
    fclose(file);
    loadModelOrExit(modelPath, &loaded);
    EXPECT(wordcode_model_parse(text, length, modelPath, &parsed, error, sizeof error) ==
           WORDCODE_OK);
    EXPECT(parsed != NULL &&
           wordcode_model_fingerprint(parsed) == wordcode_model_fingerprint(loaded));
    EXPECT(wordcode_model_fingerprint(loaded) != wordcode_model_fingerprint(NULL));
    EXPECT(wordcode_model_same_table(parsed, loaded) == 1);
    EXPECT(wordcode_model_same_table(loaded, NULL) == 0 &&
           wordcode_model_same_table(NULL, loaded) == 0);
    EXPECT(wordcode_model_same_table(NULL, NULL) == 1);
    EXPECT(wordcode_encode(loaded, "apple", 5, &fromLoaded) == WORDCODE_OK);
    EXPECT(wordcode_encode(parsed, "apple", 5, &fromParsed) == WORDCODE_OK);
    /* The two codes started as 0 and 1, so they cannot be equal merely because neither call wrote
       anything. */
    EXPECT(fromLoaded == fromParsed);
    wordcode_model_free(parsed);
    wordcode_model_free(loaded);
    free(text);
}

/* Returns 0 even when checks fail, since main() turns the count in failures into status 1. */
static int runErrors(const char* version, const char* modelPath) {
    EXPECT(strcmp(wordcode_version(), version) == 0);
    checkStatusStrings();
    checkCodingArguments();
    checkBatchArguments();
    checkModelArguments(modelPath);
    checkParsedModel(modelPath);
    return 0;
}

/* Tested before any model is loaded, so an unknown mode gets the usage text and not a loader's
   message. A new coding mode must be added here and in main()'s choice, where whatever is left
   over runs as check. */
static int isCodingMode(const char* mode) {
    return strcmp(mode, "encode") == 0 || strcmp(mode, "decode") == 0 || strcmp(mode, "check") == 0;
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    wordcode_model* model = NULL;
    int status;
    if (argc == 4 && strcmp(mode, "errors") == 0) {
        status = runErrors(argv[2], argv[3]);
    } else if ((argc == 2 || argc == 3) && strcmp(mode, "load") == 0) {
        status = runLoad(argc == 3 ? argv[2] : NULL);
    } else if ((argc == 2 || argc == 3) && isCodingMode(mode)) {
        if (argc == 3) {
            loadModelOrExit(argv[2], &model);
        }
        status = strcmp(mode, "encode") == 0   ? runEncode(model)
                 : strcmp(mode, "decode") == 0 ? runDecode(model)
                                               : runCheck(model);
        /* The model is NULL here when no MODEL was given, which wordcode_model_free accepts. */
        wordcode_model_free(model);
    } else {
        fprintf(stderr,
                "usage: c_interface_check encode|decode|check|load [MODEL]\n"
                "       c_interface_check errors VERSION MODEL\n");
        return 2;
    }
    /* A failed check outranks the mode's own status: bad input, status 2, comes out as 1 if a
       check had failed as well. */
    return failures > 0 ? 1 : status;
}
