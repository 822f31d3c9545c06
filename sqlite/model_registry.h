/* The models one connection may name: the shipped ones, by name or by
 * fingerprint, and those registered in it from a file, by fingerprint. */
#ifndef WORDCODE_SQLITE_MODEL_REGISTRY_H
#define WORDCODE_SQLITE_MODEL_REGISTRY_H

#include <stdint.h>

#include <sqlite3ext.h>

#include <wordcode/wordcode.h>

typedef struct model_registry model_registry;

/* A new, empty registry that nothing holds yet; null when memory ran out. */
model_registry* model_registry_new(void);

/* One more function holds the registry. Each sqlite3_create_function_v2
 * that is given it takes a hold first, since SQLite calls the destructor
 * once for each function, also for one that failed to register. */
void model_registry_hold(model_registry* registry);

/* The destructor given to SQLite: drops a hold, and frees the registry and
 * its models when it was the last. */
void model_registry_release(void* registry);

/* *model = the model that the text of argument names: 8 hexadecimal
 * digits are a fingerprint, of a shipped model or of one registered here;
 * other text is a shipped model's name. Returns 0 after setting the
 * function's error, which names wordcode_register. */
int model_registry_find(model_registry* registry, sqlite3_context* context, const char* function,
                        sqlite3_value* argument, const wordcode_model** model);

/* Reads the model file at the text of path into the registry and sets
 * *fingerprint to its fingerprint. The same table again is kept once; a
 * different table of a fingerprint shipped or registered already is
 * refused. Returns 0 after setting the function's error: the loader's
 * message ("FILE:LINE: REASON"), or that of the clash. */
int model_registry_add(model_registry* registry, sqlite3_context* context, sqlite3_value* path,
                       uint32_t* fingerprint);

#endif /* WORDCODE_SQLITE_MODEL_REGISTRY_H */
