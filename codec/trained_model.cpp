// trainedModel: the trainer on words in memory, its table made a Model.
#include "wordcode.hpp"

namespace wordcode {

std::optional<Model> trainedModel(const std::vector<std::string>& words,
                                  const tools::TrainingSettings& settings,
                                  std::string* error) noexcept {
    const tools::TrainingResult result = tools::trainModelOnWords(words, settings);
    std::string fault = result.error;
    std::optional<Model> model;
    if (fault.empty()) {
        model = Model::fromTable(result.table, {}, &fault);
    }
    if (!model && error != nullptr) {
        *error = fault;
    }
    return model;
}

}  // namespace wordcode
