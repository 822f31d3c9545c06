// model: which table the codes are made with, and whether it is sound.
#include <cstdio>
#include <string>

#include "commands.h"
#include "hex_code.h"
#include "model_check.h"
#include "shown_text.h"

namespace wordcode::cli {

std::string modelFingerprintText(const ContextTable& table) {
    char digits[9] = {};
    formatCode(modelFingerprint(table), digits);
    return digits;
}

int runModel(bool json) {
    const bool sound = !tools::checkInvariants(kContextModel).has_value();
    const std::string fingerprint = modelFingerprintText(kContextModel);
    if (json) {
        std::string lists;
        for (const char* const* list = kContextModelTrainedOn; *list != nullptr; ++list) {
            lists += (lists.empty() ? "" : ", ") + jsonString(*list);
        }
        std::printf(
            "{\"fingerprint\": \"%s\", \"builtin\": true, \"trained_on\": [%s], "
            "\"invariants_hold\": %s}\n",
            fingerprint.c_str(), lists.c_str(), sound ? "true" : "false");
    } else {
        std::printf("fingerprint:  %s\n", fingerprint.c_str());
        std::printf("model:        built-in\n");
        for (const char* const* list = kContextModelTrainedOn; *list != nullptr; ++list) {
            std::printf("trained on:   %s\n", shownText(*list).c_str());
        }
        std::printf("invariants:   %s\n", sound ? "hold" : "broken");
    }
    return sound ? 0 : 1;
}

}  // namespace wordcode::cli
