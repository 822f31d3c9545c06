/* The C interface against the golden tables: wordcode_encode,
 * wordcode_decode and their batch forms on each shipped model file, loaded
 * with wordcode_model_load, and on the built-in model (a null model).
 *   golden_c_interface_test GOLDEN_DIR MODELS_DIR
 * The tables are read from WORDCODE_GOLDEN_DIR when it is set, else from
 * GOLDEN_DIR. Exit status 0 when every result is the table's, 1 otherwise. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wordcode/wordcode.h>

/* Each model name leads to a .codes and a .texts table, whose rows go through the C functions
   twice: one call per row, then one batch call for the whole table. check_model reads both tables,
   loads the model and hands them to check_codes and check_texts, and for one name it repeats both
   with a null model. Those feed check_code and check_text, which raise the file-wide counters that
   decide the exit status. A wrong result is counted and the run goes on, but a malformed table or
   a failed allocation ends the process at once. */
#define SHOWN_MISMATCHES 40
#define TEXT_CAPACITY 256 /* no text is longer than 255 */

static const char* const model_names[] = {"american-english-0.1", "american-english-0.2",
                                          "american-english-0.3"};
/* Compared by strcmp in check_model, so it has to equal an entry of model_names exactly; otherwise
   the null-model passes never run. */
static const char* const built_in_model = "american-english-0.3";

/* Keeps rising past SHOWN_MISMATCHES, so that main can print how many were left out. */
static size_t mismatches = 0;
static size_t checked = 0;

/* One data line of a table: its number, the left field as shown, and
 * the bytes of the field that is not the code. */
typedef struct {
    size_t line;
    char* shown;
    /* Allocated for each row and not null-terminated, so it is usable only together with length;
       shown points into the table's text instead. */
    char* bytes;
    size_t length;
    uint32_t code;
} Row;

typedef struct {
    Row* rows;
    size_t count;
    char* text; /* the file, which each row's shown text points into */
} Table;

/* malloc(0) may return null, which would look like exhausted memory, so an empty request asks for
   one byte. The result is never null, and callers don't check it. */
static void* allocated(size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (block == NULL) {
        fprintf(stderr, "golden_c_interface: out of memory\n");
        exit(1);
    }
    return block;
}

static void unreadable(const char* path, size_t line, const char* why) {
    fprintf(stderr, "%s:%lu: %s\n", path, (unsigned long)line, why);
    exit(1);
}

/* Accepts upper-case digits only: 'F' gives 15, while 'f' gives -1 like any other character. */
static int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

/* Exactly eight digits are required, which is what a 32-bit value holds, so the sum cannot
   overflow. "0000001F" ends as 1 * 16 + 15 = 31. */
static int parse_code(const char* text, size_t length, uint32_t* code) {
    size_t i;
    *code = 0;
    if (length != 8) {
        return 0;
    }
    for (i = 0; i < 8; ++i) {
        if (hex_digit(text[i]) < 0) {
            return 0;
        }
        *code = *code * 16 + (uint32_t)hex_digit(text[i]);
    }
    return 1;
}

/* Undoes \t, \\ and \xHH into bytes (never longer than the shown text). */
static int unescape(const char* shown, char* bytes, size_t* length) {
    size_t i = 0;
    *length = 0;
    while (shown[i] != '\0') {
        /* The tests below look ahead one character at a time and stop at the first that doesn't
           fit. The terminator is no hex digit, so a cut-off escape is rejected without reading
           beyond the string. */
        if (shown[i] != '\\') {
            bytes[(*length)++] = shown[i++];
        } else if (shown[i + 1] == 't' || shown[i + 1] == '\\') {
            bytes[(*length)++] = shown[i + 1] == 't' ? '\t' : '\\';
            i += 2;
        } else if (shown[i + 1] == 'x' && hex_digit(shown[i + 2]) >= 0 &&
                   hex_digit(shown[i + 3]) >= 0) {
            /* \x41 becomes 4 * 16 + 1 = 65. */
            bytes[(*length)++] = (char)(hex_digit(shown[i + 2]) * 16 + hex_digit(shown[i + 3]));
            i += 4;
        } else {
            return 0;
        }
    }
    return 1;
}

static char* file_text(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    char* text;
    long end;
    if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (end = ftell(file)) < 0 ||
        fseek(file, 0, SEEK_SET) != 0) {
        unreadable(path, 0, "cannot be read");
    }
    text = allocated((size_t)end + 1);
    *size = fread(text, 1, (size_t)end, file);
    fclose(file);
    /* Uses the extra byte allocated above. It also ends a last line that has no newline, which
       read_table relies on. */
    text[*size] = '\0';
    return text;
}

/* The data lines of a table; code_first: CODE<TAB>TEXT, else WORD<TAB>CODE. */
static Table read_table(const char* path, int code_first, size_t least) {
    size_t size = 0;
    char* text = file_text(path, &size);
    Table table = {NULL, 0, NULL};
    size_t line = 0;
    char* start = text;
    table.text = text;
    /* A stored row needs a tab and an eight-digit code, at least nine characters, so half the file
       size is more than enough slots: 100 bytes give 51. */
    table.rows = allocated(sizeof(Row) * (size / 2 + 1));
    while (start < text + size) {
        char* end = memchr(start, '\n', (size_t)(text + size - start));
        char* tab;
        Row* row = &table.rows[table.count];
        ++line;
        if (end == NULL) {
            end = text + size;
        }
        *end = '\0';
        tab = strchr(start, '\t');
        /* A line without a tab is skipped but was already counted, so reported numbers still match
           the file. */
        if (tab != NULL) {
            char* code = code_first ? start : tab + 1;
            *tab = '\0';
            if (strchr(tab + 1, '\t') != NULL) {
                unreadable(path, line, "more than one tab");
            }
            row->line = line;
            row->shown = code_first ? tab + 1 : start;
            row->bytes = allocated(strlen(row->shown) + 1);
            if (!parse_code(code, strlen(code), &row->code) ||
                !unescape(row->shown, row->bytes, &row->length)) {
                unreadable(path, line, code_first ? "not CODE<TAB>TEXT" : "not WORD<TAB>CODE");
            }
            ++table.count;
        }
        /* For a last line without a newline, end is text + size, so start moves past it and the
           loop stops. */
        start = end + 1;
    }
    /* Keeps a truncated or empty table from passing on a handful of checks. */
    if (table.count < least) {
        unreadable(path, 0, "too few rows");
    }
    return table;
}

static void mismatch(const char* file, size_t line, const char* coder, const char* item,
                     const char* expected, const char* actual) {
    if (++mismatches <= SHOWN_MISMATCHES) {
        fprintf(stderr, "%s:%lu: %s: %s: expected %s, got %s\n", file, (unsigned long)line, coder,
                item, expected, actual);
    }
}

/* The function's name, and which model it coded with when that is the built-in one. */
static const char* coder_name(const wordcode_model* model, const char* function) {
    /* Each call overwrites this buffer, so the name has to be used before the next call. The
       callers pass it straight into one check. */
    static char name[64];
    sprintf(name, "%s%s", function, model == NULL ? " (built-in)" : "");
    return name;
}

/* On a failed status the code is not compared, and the report shows the status in its place. */
static void check_code(const char* file, const Row* row, const char* coder, int status,
                       uint32_t code) {
    char expected[9];
    char actual[32];
    ++checked;
    if (status != WORDCODE_OK || code != row->code) {
        sprintf(expected, "%08lX", (unsigned long)row->code);
        if (status != WORDCODE_OK) {
            sprintf(actual, "status %d", status);
        } else {
            sprintf(actual, "%08lX", (unsigned long)code);
        }
        mismatch(file, row->line, coder, row->shown, expected, actual);
    }
}

static void check_text(const char* file, const Row* row, const char* coder, int status,
                       const char* text) {
    char code[9];
    /* Room for two quotes, at most 255 characters of text and the terminator, 258 bytes in all;
       the precision in the formats below enforces that limit. */
    char expected[TEXT_CAPACITY + 3];
    char actual[TEXT_CAPACITY + 3];
    ++checked;
    /* The order matters: text is read only after a good status, and memcmp runs only once the
       lengths agree. */
    if (status != WORDCODE_OK || strlen(text) != row->length ||
        memcmp(text, row->bytes, row->length) != 0) {
        sprintf(code, "%08lX", (unsigned long)row->code);
        /* The table's text as it writes it; the actual one as its bytes are
         * (of the alphabet only, so never escaped). */
        sprintf(expected, "\"%.*s\"", TEXT_CAPACITY - 1, row->shown);
        if (status == WORDCODE_OK) {
            sprintf(actual, "\"%.*s\"", TEXT_CAPACITY - 1, text);
        } else {
            sprintf(actual, "status %d", status);
        }
        mismatch(file, row->line, coder, code, expected, actual);
    }
}

static void check_codes(const wordcode_model* model, const Table* table, const char* file) {
    const char** words = allocated(sizeof(char*) * table->count);
    size_t* lengths = allocated(sizeof(size_t) * table->count);
    uint32_t* codes = allocated(sizeof(uint32_t) * table->count);
    size_t i;
    int status;
    for (i = 0; i < table->count; ++i) {
        uint32_t code = 0;
        status = wordcode_encode(model, table->rows[i].bytes, table->rows[i].length, &code);
        check_code(file, &table->rows[i], coder_name(model, "wordcode_encode"), status, code);
        /* Borrowed from the table, so only the arrays are freed at the end, not the words. */
        words[i] = table->rows[i].bytes;
        lengths[i] = table->rows[i].length;
    }
    /* One status covers the whole batch, so a failure is counted against every row. */
    status = wordcode_encode_many(model, words, lengths, table->count, codes);
    for (i = 0; i < table->count; ++i) {
        check_code(file, &table->rows[i], coder_name(model, "wordcode_encode_many"), status,
                   codes[i]);
    }
    free(codes);
    free(lengths);
    free((void*)words);
}

static void check_texts(const wordcode_model* model, const Table* table, const char* file) {
    /* One slot of TEXT_CAPACITY bytes for each row, found by multiplication: the text of row 3
       starts at byte 768. */
    char* texts = allocated(TEXT_CAPACITY * table->count);
    uint32_t* codes = allocated(sizeof(uint32_t) * table->count);
    size_t i;
    int status;
    for (i = 0; i < table->count; ++i) {
        char text[TEXT_CAPACITY];
        size_t length = 0;
        status = wordcode_decode(model, table->rows[i].code, text, sizeof text, &length);
        check_text(file, &table->rows[i], coder_name(model, "wordcode_decode"), status, text);
        /* The reported length is a separate output that check_text never sees. A wrong one adds a
           mismatch but no extra checked result. */
        if (status == WORDCODE_OK && length != strlen(text)) {
            mismatch(file, table->rows[i].line, coder_name(model, "wordcode_decode"), "its length",
                     "the text's", "another");
        }
        codes[i] = table->rows[i].code;
    }
    status = wordcode_decode_many(model, codes, table->count, texts, TEXT_CAPACITY);
    for (i = 0; i < table->count; ++i) {
        check_text(file, &table->rows[i], coder_name(model, "wordcode_decode_many"), status,
                   texts + i * TEXT_CAPACITY);
    }
    free(codes);
    free(texts);
}

static void free_table(Table* table) {
    size_t i;
    for (i = 0; i < table->count; ++i) {
        free(table->rows[i].bytes);
    }
    free(table->rows);
    free(table->text);
}

static char* joined(const char* directory, const char* name, const char* suffix) {
    /* The 2 covers the slash and the terminator: "a", "b" and ".codes" need 1 + 1 + 6 + 2 = 10
       bytes. */
    char* path = allocated(strlen(directory) + strlen(name) + strlen(suffix) + 2);
    sprintf(path, "%s/%s%s", directory, name, suffix);
    return path;
}

static void check_model(const char* golden, const char* models, const char* name) {
    char* codes_path = joined(golden, name, ".codes");
    char* texts_path = joined(golden, name, ".texts");
    char* model_path = joined(models, name, ".model");
    /* joined always writes a slash, so strrchr finds one. The result points into codes_path, which
       therefore has to live until the checks are done. */
    const char* codes_file = strrchr(codes_path, '/') + 1;
    const char* texts_file = strrchr(texts_path, '/') + 1;
    Table codes = read_table(codes_path, 0, 2000);
    Table texts = read_table(texts_path, 1, 1000);
    wordcode_model* model = NULL;
    char error[256];
    /* A model that fails to load counts as one mismatch, and the null-model checks below still
       run. */
    if (wordcode_model_load(model_path, &model, error, sizeof error) != WORDCODE_OK) {
        fprintf(stderr, "wordcode_model_load: %s\n", error);
        ++mismatches;
    } else {
        check_codes(model, &codes, codes_file);
        check_texts(model, &texts, texts_file);
        wordcode_model_free(model);
    }
    if (strcmp(name, built_in_model) == 0) {
        check_codes(NULL, &codes, codes_file);
        check_texts(NULL, &texts, texts_file);
    }
    free_table(&codes);
    free_table(&texts);
    free(model_path);
    free(texts_path);
    free(codes_path);
}

int main(int argc, char** argv) {
    const char* chosen = getenv("WORDCODE_GOLDEN_DIR");
    const char* golden;
    size_t i;
    if (argc != 3) {
        fprintf(stderr, "usage: golden_c_interface_test GOLDEN_DIR MODELS_DIR\n");
        return 2;
    }
    /* An empty variable counts as unset. Both arguments are required even when the variable takes
       the place of the first. */
    golden = chosen != NULL && *chosen != '\0' ? chosen : argv[1];
    for (i = 0; i < sizeof model_names / sizeof model_names[0]; ++i) {
        check_model(golden, argv[2], model_names[i]);
    }
    if (mismatches > SHOWN_MISMATCHES) {
        fprintf(stderr, "... and %lu more\n", (unsigned long)(mismatches - SHOWN_MISMATCHES));
    }
    printf("golden_c_interface: %lu results checked against the golden tables in %s, %lu wrong\n",
           (unsigned long)checked, golden, (unsigned long)mismatches);
    /* A run that compared nothing fails too. */
    return mismatches == 0 && checked > 0 ? 0 : 1;
}
