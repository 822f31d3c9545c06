/* A C program of your own that packs a word into 32 bits with the installed
 * wordcode library, gets it back and says how well it fits. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <wordcode/wordcode.h>

int main(int argc, char** argv) {
    const char* word = argc > 1 ? argv[1] : "apple";
    const size_t length = strlen(word);
    uint32_t code = 0;
    char text[64];
    wordcode_check_result check;
    const char* verdict;
    /* A null model is the built-in one; every call says whether it worked. */
    if (wordcode_encode(NULL, word, length, &code) != WORDCODE_OK ||
        wordcode_decode(NULL, code, text, sizeof text, NULL) != WORDCODE_OK ||
        wordcode_check(NULL, word, length, &check) != WORDCODE_OK) {
        fprintf(stderr, "wordcode %s failed\n", wordcode_version());
        return 2;
    }
    verdict = check.exact ? "exact" : check.fits ? "fits" : "does not fit";
    printf("%s %08lX <%s> %s, %.1f bits\n", word, (unsigned long)code, text, verdict, check.bits);
    return check.fits ? 0 : 1;
}
