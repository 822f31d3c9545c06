// Fuzzes the model file loader: whatever the bytes, it either refuses them
// with a reason or gives a table that passes the whole check and that
// writing and reading again give back unchanged.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "model.h"
#include "model_check.h"

using wordcode::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const wordcode::ModelFileResult result = wordcode::parseModelFile(text, "fuzz.model");
    if (!result.model) {
        require(!result.error.reason.empty());
        return 0;
    }
    const wordcode::Model& model = *result.model;
    require(!wordcode::checkTable(model.table()).has_value());
    const wordcode::ModelFileResult again =
        wordcode::parseModelFile(wordcode::modelFileText(model, {"again"}), "again.model");
    require(again.model.has_value());
    require(std::memcmp(&again.model->table(), &model.table(), sizeof model.table()) == 0);
    require(again.model->trainedOn().size() == model.trainedOn().size());
    return 0;
}
