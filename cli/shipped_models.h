// The model files shipped in models/, built into the program, so that
// --model takes a shipped model by name wherever the program is installed.
#pragma once

#include <cstddef>
#include <span>

namespace wordcode::cli {

struct ShippedModel {
    const char* name;  // the file's name without .model
    const char* text;
    std::size_t length;
};

std::span<const ShippedModel> shippedModels();

}  // namespace wordcode::cli
