/* The models one connection may name: the shipped ones, by name or by
 * fingerprint; those stored in the database's table wordcode_models, and
 * those registered in the connection from a file, by fingerprint. A
 * fingerprint names one table only: wherever two tables of one fingerprint
 * meet, the call that meets them fails, and the model in use stays. */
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
 * digits are a fingerprint, of a shipped model, of one stored in the
 * database or of one registered here; other text is a shipped model's
 * name. A fingerprint reads the database's rows of it each time, to catch
 * a twin. Returns 0 after setting the function's error. */
int model_registry_find(model_registry* registry, sqlite3_context* context, const char* function,
                        sqlite3_value* argument, const wordcode_model** model);

/* Reads the model file at the text of path into the registry and sets
 * *fingerprint to its fingerprint. The same table again is kept once; a
 * different table of a fingerprint shipped, stored or known here already
 * is refused. Only a regular file is read, and no more of it than the
 * loader takes. Returns 0 after setting the function's error: the
 * loader's message ("FILE:LINE: REASON"), or that of the clash. */
int model_registry_add(model_registry* registry, sqlite3_context* context, sqlite3_value* path,
                       uint32_t* fingerprint);

/* Parses the text (or blob) as a model file, stores it in
 * main.wordcode_models, made where it is missing, unless that table is
 * stored or shipped already, and sets *fingerprint. A different table of
 * a fingerprint shipped, stored or known here is refused and nothing is
 * stored. Returns 0 after setting the function's error. */
int model_registry_store(model_registry* registry, sqlite3_context* context, sqlite3_value* text,
                         uint32_t* fingerprint);

#endif /* WORDCODE_SQLITE_MODEL_REGISTRY_H */
