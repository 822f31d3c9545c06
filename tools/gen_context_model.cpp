// Writes the no-data context model: the fixed layout with every symbol still
// to come equally likely. Usage: gen_context_model OUTPUT
#include <cstdio>

#include "model_check.h"
#include "atomic_file.h"
#include "model_writer.h"

// Builds the uniform table in memory, checks it, renders it as C++ source and writes it to the
// path given. Status 2 means wrong arguments or a failed write, 1 a table that failed a check.
int main(int argc, char** argv) {
    using namespace wordcode::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_context_model OUTPUT\n");
        return 2;
    }
    static ModelTable table;
    fillNoDataTable(table);
    // Both checks run while the braced list is built, before the loop; a failure returns before
    // the output is touched.
    for (const auto& found : {checkInvariants(table), checkLayout(table)}) {
        if (found) {
            std::fprintf(stderr, "gen_context_model: %s\n", describe(*found).c_str());
            return 1;
        }
    }
    const std::string text = renderContextModel(
        table, {"Written by tools/gen_context_model: the fixed layout with the no-data",
                "weights floor(32768 / (42 - j)) for entries 1 to 39 of rows 1 to 41."});
    const std::string error = writeFileAtomically(argv[1], text);
    if (!error.empty()) {
        std::fprintf(stderr, "gen_context_model: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
