/* Compiled at configure time: the server's headers are there and usable. */
#include "postgres.h"
#include "fmgr.h"

int main(void) {
    return 0;
}
