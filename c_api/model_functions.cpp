// The C interface's models: loading, parsing, releasing, fingerprints, and
// the library's version.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model_handle.h"
#include "status_guard.h"
#include "wordcode.h"

namespace wordcode::c_interface {

const wordcode_model& modelOrBuiltIn(const wordcode_model* model) {
    if (model != nullptr) {
        return *model;
    }
    static const wordcode_model builtIn(Model::builtIn());
    return builtIn;
}

namespace {

// message, cut to capacity - 1 bytes and NUL-terminated; the cut never
// falls inside a UTF-8 character, so the text stays as readable as it was.
void writeMessage(const std::string& message, char* error, std::size_t capacity) {
    if (error == nullptr) {
        return;
    }
    std::size_t kept = message.size() < capacity - 1 ? message.size() : capacity - 1;
    if (kept < message.size()) {
        while (kept > 0 && (static_cast<unsigned char>(message[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    std::memcpy(error, message.data(), kept);
    error[kept] = '\0';
}

bool isSoundErrorBuffer(const char* error, std::size_t capacity) {
    return error == nullptr || capacity > 0;
}

int adopt(ModelFileResult result, wordcode_model** model, char* error, std::size_t capacity) {
    if (!result.model) {
        writeMessage(result.error.message(), error, capacity);
        return WORDCODE_ERROR_MODEL;
    }
    *model = new wordcode_model(std::move(*result.model));
    return WORDCODE_OK;
}

// Loads with load(), turning a lack of memory into a message as well.
template <class Load>
int loaded(Load load, wordcode_model** model, char* error, std::size_t capacity) {
    const int status = guarded([&] { return adopt(load(), model, error, capacity); });
    if (status == WORDCODE_ERROR_MEMORY) {
        writeMessage("out of memory", error, capacity);
    }
    return status;
}

}  // namespace

}  // namespace wordcode::c_interface

using wordcode::c_interface::guarded;

extern "C" {

const char* wordcode_version(void) {
    return WORDCODE_VERSION_TEXT;
}

int wordcode_model_load(const char* path, wordcode_model** model, char* error,
                        size_t error_capacity) {
    using namespace wordcode::c_interface;
    if (path == nullptr || model == nullptr || !isSoundErrorBuffer(error, error_capacity)) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return loaded([&] { return wordcode::loadModelFile(path); }, model, error, error_capacity);
}

int wordcode_model_parse(const char* text, size_t length, const char* name, wordcode_model** model,
                         char* error, size_t error_capacity) {
    using namespace wordcode::c_interface;
    if ((text == nullptr && length > 0) || name == nullptr || model == nullptr ||
        !isSoundErrorBuffer(error, error_capacity)) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    const std::string_view whole =
        length == 0 ? std::string_view() : std::string_view(text, length);
    return loaded([&] { return wordcode::parseModelFile(whole, name); }, model, error,
                  error_capacity);
}

void wordcode_model_free(wordcode_model* model) {
    delete model;
}

uint32_t wordcode_model_fingerprint(const wordcode_model* model) {
    // From the built-in table itself: nothing here allocates, so nothing can fail.
    return model == nullptr ? wordcode::modelFingerprint(wordcode::kContextModel)
                            : model->model.fingerprint();
}

int wordcode_model_same_table(const wordcode_model* a, const wordcode_model* b) {
    const auto& first = a == nullptr ? wordcode::kContextModel : a->model.table();
    const auto& second = b == nullptr ? wordcode::kContextModel : b->model.table();
    // Packed entries, no padding: equal bytes are equal tables.
    return std::memcmp(first, second, sizeof first) == 0 ? 1 : 0;
}

}  // extern "C"
