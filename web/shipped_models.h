// The model files shipped in models/, built into the page, so that an
// address naming a shipped model codes with it in any browser.
#pragma once

#include <cstddef>
#include <span>

namespace wordcode::playground {

struct ShippedModel {
    const char* name;  // the file's name without .model
    const char* text;
    std::size_t length;
};

std::span<const ShippedModel> shippedModels();

}  // namespace wordcode::playground
