/* Compiled at configure time: the server's headers are there and usable. */
/* postgres.h comes first, as in every file of a server module. */
#include "postgres.h"

#include "fmgr.h"

int main(void) {
    return 0;
}
