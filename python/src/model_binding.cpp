// wordcode.Model: the built-in model, one loaded from a model file or one
// trained on words. Files are read and written by the package's Python
// side (wordcode._files), so that paths and errors are Python's own.
#include <pybind11/stl.h>

#include <cmath>
#include <optional>

#include "bindings.h"
#include "python_model.h"
#include "word_list.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

// The trainer takes the held-out share in whole percent, as wordcode train does.
unsigned heldOutPercent(double fraction) {
    const double percent = fraction * 100.0;
    const double whole = std::round(percent);
    // A float32 of 0.2 is 20.0000003 percent: close enough to mean 20.
    if (!(whole >= 0 && whole <= 90) || std::fabs(percent - whole) > 1e-6) {
        throw py::value_error(
            "held_out is a fraction from 0 to 0.9 in whole percent (0.2 holds "
            "out a fifth), not " +
            py::repr(py::float_(fraction)).cast<std::string>());
    }
    return static_cast<unsigned>(whole);
}

unsigned threadCount(const std::optional<long>& threads) {
    if (!threads) {
        return 0;
    }
    if (*threads < 1 || *threads > 1024) {
        throw py::value_error("threads is a number from 1 to 1024, not " +
                              std::to_string(*threads));
    }
    return static_cast<unsigned>(*threads);
}

// Text that a file gave, which need not be UTF-8: what is not shows as U+FFFD.
py::str textOf(const std::string& bytes) {
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (text == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(text);
}

// The bytes of a str or bytes argument; errors says what becomes of a lone
// surrogate in a str, which has no UTF-8 form of its own.
std::string bytesOf(const py::handle& text, const char* what, const char* errors) {
    if (PyBytes_Check(text.ptr())) {
        return text.cast<std::string>();
    }
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error(std::string(what) + " is a str or bytes, not " +
                             Py_TYPE(text.ptr())->tp_name);
    }
    const auto encoded =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", errors));
    if (!encoded) {
        throw py::error_already_set();
    }
    return encoded.cast<std::string>();
}

py::str shownModel(const PythonModel& model) {
    std::string text = "<wordcode.Model " + fingerprintText(model.model().fingerprint());
    if (&model == &PythonModel::builtIn()) {
        text += ", built in";
    }
    const auto& lists = model.model().trainedOn();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        text += i == 0 ? ", trained on " : ", ";
        text += lists[i];
    }
    return textOf(text + ">");
}

bool sameTable(const PythonModel& a, const PythonModel& b) {
    for (unsigned row = 0; row < kSymbolCount; ++row) {
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            const ModelEntry& x = a.model().table()[row][entry];
            const ModelEntry& y = b.model().table()[row][entry];
            // The weights are packed: copied out before comparing.
            const std::uint16_t xWeight = x.weight;
            const std::uint16_t yWeight = y.weight;
            if (x.symbol != y.symbol || xWeight != yWeight) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

const PythonModel& chosen(const PythonModel* model) {
    return model != nullptr ? *model : PythonModel::builtIn();
}

void bindModel(py::module_& module) {
    py::class_<PythonModel>(module, "Model", "A context model: the table that codes are made with.")
        .def_static(
            "builtin", [] { return &PythonModel::builtIn(); }, py::return_value_policy::reference,
            "The model built into wordcode.")
        .def_static(
            "from_text",
            [](const py::handle& text, const py::handle& source) {
                // A lone surrogate stays in the text as bytes that are no UTF-8,
                // which the loader names; in the name, as os.fsencode keeps it.
                return parsedModel(bytesOf(text, "text", "surrogatepass"),
                                   bytesOf(source, "source", "surrogateescape"));
            },
            py::arg("text"), py::arg("source") = "<text>",
            "The model in text of the model file format; ValueError naming source and the line "
            "when it is not a sound model.")
        .def_static(
            "load",
            [](const py::object& path) {
                const py::module_ files = py::module_::import("wordcode._files");
                const py::tuple read = files.attr("read_limited")(path, kMaxModelFileBytes + 1);
                return parsedModel(read[0].cast<std::string>(), read[1].cast<std::string>());
            },
            py::arg("path"),
            "The model in a model file: OSError when it cannot be read, ValueError naming the "
            "file and the line when it is not a sound model.")
        .def_static(
            "train",
            [](const py::handle& words, double heldOut, std::optional<long> threads,
               std::optional<std::string> name) {
                TrainingRequest request;
                request.heldOutPercent = heldOutPercent(heldOut);
                request.threads = threadCount(threads);
                if (name) {
                    request.trainedOn.push_back(*name);
                }
                return trainedModel(WordItems(words, tools::kMaxWordBytes), request);
            },
            py::arg("words"), py::arg("held_out") = 0.2, py::kw_only(),
            py::arg("threads") = py::none(), py::arg("name") = py::none(),
            "A model trained on words (str or bytes) as wordcode train trains one on a list: "
            "held_out is the share of the unique words kept back to judge each stage by.")
        .def(
            "save",
            [](const PythonModel& model, const py::object& path) {
                const py::module_ files = py::module_::import("wordcode._files");
                files.attr("write_atomically")(path, py::bytes(modelText(model)));
            },
            py::arg("path"),
            "Writes the model file: in full or not at all, replacing the file only when done.")
        .def("to_text", &modelText, "The model file's text.")
        .def_property_readonly(
            "fingerprint",
            [](const PythonModel& model) { return fingerprintText(model.model().fingerprint()); },
            "The 8 hexadecimal digits that name the table codes were made with.")
        .def_property_readonly(
            "trained_on",
            [](const PythonModel& model) {
                py::list names;
                for (const std::string& name : model.model().trainedOn()) {
                    names.append(textOf(name));
                }
                return names;
            },
            "The names of the word lists the model was trained on, as its file says.")
        .def("__eq__", &sameTable, py::is_operator())
        .def("__hash__",
             [](const PythonModel& model) { return py::int_(model.model().fingerprint()); })
        .def("__repr__", &shownModel);
}

}  // namespace wordcode::python
