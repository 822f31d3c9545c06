// Writes a context table as the coder's data file, byte for byte the same
// for the same table and header.
#pragma once

#include <string>
#include <vector>

#include "model_check.h"

namespace wordcode::tools {

// The source text of coder/context_model.cpp. headerLines go into its
// opening comment after the line that says the file is generated, followed
// by the table's fingerprint; trainedOn becomes kContextModelTrainedOn, each
// path byte for byte.
std::string renderContextModel(const ModelTable& table, const std::vector<std::string>& headerLines,
                               const std::vector<std::string>& trainedOn);

// The table with the fixed layout and entries 1 to 39 of rows 1 to 41 at
// the no-data weights floor(32768 / (42 - j)): every symbol still to come
// equally likely.
void fillNoDataTable(ModelTable& table);

}  // namespace wordcode::tools
