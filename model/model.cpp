/*
 * Builds Model values by copying a context table into a fresh object and attaching the names of
 * its word lists, and formats fingerprints and file errors as text. A caller's table is copied
 * only after checkTable finds no fault; the built-in one is copied once, on first use.
 */
#include "model.h"

#include <cstdio>
#include <cstring>

#include "model_check.h"

namespace wordcode {

const Model& Model::builtIn() {
    static const Model model = [] {
        Model built;
        std::memcpy(&built.table_, &kContextModel, sizeof built.table_);
        for (const char* const* list = kContextModelTrainedOn; *list != nullptr; ++list) {
            built.trainedOn_.emplace_back(*list);
        }
        return built;
    }();
    return model;
}

// On success fault is left untouched, so any text already in it says nothing.
std::optional<Model> Model::fromTable(const ContextTable& table, std::vector<std::string> trainedOn,
                                      std::string* fault) {
    if (const auto found = checkTable(table)) {
        if (fault != nullptr) {
            *fault = describe(*found);
        }
        return std::nullopt;
    }
    Model model;
    std::memcpy(&model.table_, &table, sizeof model.table_);
    model.trainedOn_ = std::move(trainedOn);
    return model;
}

std::string fingerprintText(std::uint32_t fingerprint) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(fingerprint));
    return digits;
}

std::string ModelFileError::message() const {
    if (line == 0) {
        return source + ": " + reason;
    }
    return source + ":" + std::to_string(line) + ": " + reason;
}

}  // namespace wordcode
