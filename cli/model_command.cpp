// model: which table the codes are made with, and whether it is sound; the
// choice of table that every coding command shares.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "commands.h"
#include "model_check.h"
#include "shipped_models.h"
#include "shown_text.h"

namespace wordcode::cli {

const char* programVersion() {
    return WORDCODE_VERSION;
}

std::string ModelChoice::shownOrigin() const {
    return file.empty() ? std::string("built-in") : shownName(file);
}

namespace {

const ShippedModel* shippedModelNamed(std::string_view name) {
    for (const ShippedModel& shipped : shippedModels()) {
        if (name == shipped.name) {
            return &shipped;
        }
    }
    return nullptr;
}

// A shipped model's name always means that model, whatever the current
// directory holds, so that a script codes with the same table wherever it
// runs; a file of that name is ./NAME. Anything else is a path.
ModelFileResult loadModel(const std::string& file) {
    if (const ShippedModel* shipped = shippedModelNamed(file)) {
        return parseModelFile(std::string_view(shipped->text, shipped->length), file);
    }
    return loadModelFile(file);
}

// For a bare name that is no file, and not written as a file's name: the
// names it could have meant.
std::string shippedNamesNote(const std::string& file) {
    std::error_code error;
    if (file.find('/') != std::string::npos || file.ends_with(".model") ||
        std::filesystem::exists(file, error)) {
        return "";
    }
    std::string note = " (nor the name of a shipped model:";
    for (const ShippedModel& shipped : shippedModels()) {
        note += std::string(note.back() == ':' ? " " : ", ") + shipped.name;
    }
    return note + ")";
}

}  // namespace

std::optional<ModelChoice> chooseModel(const std::optional<std::string>& file) {
    if (!file) {
        return ModelChoice{Model::builtIn(), ""};
    }
    ModelFileResult loaded = loadModel(*file);
    if (!loaded.model) {
        const ModelFileError& error = loaded.error;
        std::fprintf(stderr, "wordcode: %s: %s%s\n", shownPlace(error.source, error.line).c_str(),
                     printableMessage(error.reason).c_str(), shippedNamesNote(*file).c_str());
        return std::nullopt;
    }
    return ModelChoice{std::move(*loaded.model), *file};
}

int runModel(const ModelChoice& choice, const ModelCommandOptions& options) {
    const Model& model = choice.model;
    if (options.show) {
        std::vector<std::string> comments;
        comments.emplace_back(
            "written by wordcode model --show: " +
            (choice.file.empty() ? "the built-in model of wordcode " + std::string(programVersion())
                                 : "the model of " + choice.file));
        const std::string text = modelFileText(model, comments);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // A file passed the whole check as it was read; the built-in table is
    // checked here, so that a broken build shows.
    const bool sound = !checkTable(model.table()).has_value();
    const std::string fingerprint = fingerprintText(model.fingerprint());
    if (options.json) {
        std::string lists;
        for (const std::string& list : model.trainedOn()) {
            lists += (lists.empty() ? "" : ", ") + jsonString(list);
        }
        std::printf(
            "{\"fingerprint\": \"%s\", \"builtin\": %s, \"file\": %s, \"trained_on\": [%s], "
            "\"invariants_hold\": %s}\n",
            fingerprint.c_str(), choice.file.empty() ? "true" : "false",
            choice.file.empty() ? "null" : jsonString(choice.file).c_str(), lists.c_str(),
            sound ? "true" : "false");
    } else {
        std::printf("fingerprint:  %s\n", fingerprint.c_str());
        std::printf("model:        %s\n", choice.shownOrigin().c_str());
        for (const std::string& list : model.trainedOn()) {
            std::printf("trained on:   %s\n", shownText(list).c_str());
        }
        std::printf("invariants:   %s\n", sound ? "hold" : "broken");
    }
    return sound ? 0 : 1;
}

}  // namespace wordcode::cli
