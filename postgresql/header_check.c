/* Compiled at configure time: the server's headers are there and usable. */
#include "fmgr.h"
#include "postgres.h"

int main(void) {
    return 0;
}
