// A model as the module holds it: the table with the coders that serve it,
// made once, so that every call codes at once and no call changes them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch_coder.h"
#include "model.h"
#include "word_analysis.h"
#include "word_coder.h"
#include "word_items.h"

namespace wordcode::python {

class PythonModel {
public:
    explicit PythonModel(Model model);
    PythonModel(const PythonModel&) = delete;
    PythonModel& operator=(const PythonModel&) = delete;

    // The built-in table's, one for the whole process.
    static const PythonModel& builtIn();

    const Model& model() const { return model_; }
    const WordCoder& coder() const { return coder_; }
    const BatchCoder& batch() const { return batch_; }
    const WordAnalyser& analyser() const { return analyser_; }

private:
    Model model_;
    WordCoder coder_;
    BatchCoder batch_;
    WordAnalyser analyser_;  // refers to coder_ and model_'s table, declared before it
};

// The model in text of the model file format; ValueError with
// "SOURCE:LINE: REASON" when it is not a sound one.
std::unique_ptr<PythonModel> parsedModel(std::string_view text, const std::string& source);

// The model file's text, with a comment that says what wrote it.
std::string modelText(const PythonModel& model);

struct TrainingRequest {
    unsigned heldOutPercent = 20;
    unsigned threads = 0;  // one per core
    std::vector<std::string> trainedOn;
};

// A model trained on words as wordcode train trains one on a list; the
// lock is released while it trains. ValueError when there is nothing to
// train on.
std::unique_ptr<PythonModel> trainedModel(const WordItems& words, const TrainingRequest& request);

}  // namespace wordcode::python
