/*
 * Makes the models that Python code holds, by three routes: the built-in table, the text of a
 * model file, and training on a batch of words. Each route ends with a Model moved into a
 * PythonModel, whose constructor sets the coders up over that model's table. Bad text and failed
 * training leave as Python exceptions.
 */
#include "python_model.h"

#include <pybind11/pybind11.h>

#include <utility>

#include "batch_items.h"
#include "shown_text.h"
#include "trainer.h"

namespace py = pybind11;

namespace wordcode::python {

// The table comes from model_, since the parameter has been moved from by then. This relies on
// model_ being declared first in the class.
PythonModel::PythonModel(Model model)
    : model_(std::move(model)), batch_(model_.table()), analyser_(coder_, model_.table()) {}

const PythonModel& PythonModel::builtIn() {
    // Constructed on the first call, and only once even when several threads make that call
    // together.
    static const PythonModel model(Model::builtIn());
    return model;
}

std::unique_ptr<PythonModel> parsedModel(std::string_view text, const std::string& source) {
    ModelFileResult result = parseModelFile(text, source);
    if (!result.model) {
        // Named as wordcode names it, so the message is ASCII whatever the name.
        throw py::value_error(shownPlace(result.error.source, result.error.line) + ": " +
                              printableMessage(result.error.reason));
    }
    return std::make_unique<PythonModel>(std::move(*result.model));
}

std::string modelText(const PythonModel& model) {
    return modelFileText(model.model(),
                         {"written by the wordcode Python module " WORDCODE_VERSION});
}

std::unique_ptr<PythonModel> trainedModel(const WordItems& words, const TrainingRequest& request) {
    std::vector<std::string> lines;
    lines.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        lines.emplace_back(words.word(i));
    }
    tools::TrainingSettings settings;
    settings.heldOutPercent = request.heldOutPercent;
    settings.threads = request.threads;
    // Noted without the lock, warned about with it, once training is over.
    std::string fewerThreads;
    // With 3 of 8 threads started, the text ends "trained on 3". It is written through a
    // reference, so fewerThreads must outlive the training call.
    settings.search.fewerThreads = [&](unsigned started, unsigned asked, const std::string& why) {
        fewerThreads = "only " + std::to_string(started) + " of " + std::to_string(asked) +
                       " threads could start (" + why + "); trained on " + std::to_string(started);
    };
    tools::TrainingResult result;
    // However few the words, training takes long: always without the lock.
    withoutLock(kUnlockedFrom, [&] { result = tools::trainModelOnWords(lines, settings); });
    // A nonzero return means the warning became an exception that is already set, so it is passed
    // on and the trained table is dropped.
    if (!fewerThreads.empty() &&
        PyErr_WarnEx(PyExc_RuntimeWarning, printableMessage(fewerThreads).c_str(), 1) != 0) {
        throw py::error_already_set();  // warnings made errors
    }
    if (!result.error.empty()) {
        throw py::value_error(result.error == "no words"
                                  ? std::string("no words to train on: every one is empty or "
                                                "holds an apostrophe")
                                  : result.error);
    }
    std::string fault;
    auto model = Model::fromTable(result.table, request.trainedOn, &fault);
    if (!model) {
        throw py::value_error("the trained table is not sound: " + fault);
    }
    return std::make_unique<PythonModel>(std::move(*model));
}

}  // namespace wordcode::python
