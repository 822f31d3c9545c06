// A program beside a table that wordcode train wrote: TABLE_SOURCE is its
// file (C++ source or header), TABLE_NAME the table's name. It compiles
// wherever the name was accepted, whatever the compiler predefines.
#include TABLE_SOURCE

int main() {
    return TABLE_NAME[0][0].weight == 0 ? 1 : 0;
}
