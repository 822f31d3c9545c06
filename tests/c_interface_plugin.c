/* A plugin: a shared object, position-independent, that links libwordcode.a
 * and is loaded with dlopen by c_interface_plugin_host. */
#include <stddef.h>
#include <stdint.h>

#include <wordcode/wordcode.h>

/* The code of a word of length bytes, and its decoded text in text. */
int plugin_code(const char* word, size_t length, uint32_t* code, char* text, size_t capacity) {
    const int status = wordcode_encode(NULL, word, length, code);
    return status != WORDCODE_OK ? status : wordcode_decode(NULL, *code, text, capacity, NULL);
}
