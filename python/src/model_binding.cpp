// wordcode.Model: the built-in model, one loaded from a model file or one
// trained on words. Files are read by the package's Python side
// (wordcode._files), so that paths and errors are Python's own, and written
// by the writer that wordcode's --output uses (atomic_file.h), with errors
// raised as Python's own.
#include <pybind11/stl.h>

#include <cmath>

#include "atomic_file.h"
#include "batch_items.h"
#include "bindings.h"
#include "comment_text.h"
#include "python_model.h"
#include "word_list.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

std::string typeName(const py::handle& object) {
    return Py_TYPE(object.ptr())->tp_name;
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

// The trainer takes the held-out share in whole percent, as wordcode train does.
unsigned heldOutPercent(const py::handle& given) {
    if (PyBool_Check(given.ptr()) || !(PyFloat_Check(given.ptr()) || PyIndex_Check(given.ptr()) ||
                                       py::hasattr(given, "__float__"))) {
        throw py::type_error("held_out is a fraction, not " + typeName(given));
    }
    const double fraction = py::float_(py::reinterpret_borrow<py::object>(given));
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

unsigned threadCount(const py::handle& threads) {
    if (threads.is_none()) {
        return 0;
    }
    if (PyBool_Check(threads.ptr()) || !PyLong_Check(threads.ptr())) {
        throw py::type_error("threads is an int, not " + typeName(threads));
    }
    const long long count = PyLong_AsLongLong(threads.ptr());
    if (PyErr_Occurred() != nullptr) {
        PyErr_Clear();  // past a long long: out of range as well
    } else if (count >= 1 && count <= 1024) {
        return static_cast<unsigned>(count);
    }
    throw py::value_error("threads is a number from 1 to 1024, not " +
                          py::repr(threads).cast<std::string>());
}

// What a model file would keep of a list's name, so that the model in
// memory and the one read back name their lists alike.
std::vector<std::string> listNames(const py::handle& name) {
    if (name.is_none()) {
        return {};
    }
    if (!PyUnicode_Check(name.ptr())) {
        throw py::type_error("name is a str, not " + typeName(name));
    }
    return {commentText(bytesOf(name, "name", "surrogateescape"))};
}

// Instances come only from the factories: one made by Model.__new__ alone
// would hold no table at all.
PyObject* refuseNew(PyTypeObject* /*type*/, PyObject* /*args*/, PyObject* /*keywords*/) {
    PyErr_SetString(PyExc_TypeError,
                    "a wordcode.Model comes from Model.builtin(), load(), from_text() or train()");
    return nullptr;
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

// What pickle keeps of a model: the built-in one as itself (None), any
// other by its model file's text, which gives back the same table and lists.
py::tuple reduced(const PythonModel& model) {
    // A function of the package's Python side, which pickle names by its module.
    const py::object restore = py::module_::import("wordcode._pickle").attr("restored_model");
    if (&model == &PythonModel::builtIn()) {
        return py::make_tuple(restore, py::make_tuple(py::none()));
    }
    return py::make_tuple(restore, py::make_tuple(py::bytes(modelText(model))));
}

// Writes text to the file at path (str, bytes or os.PathLike) as wordcode
// train --output writes one: whole or not at all, and through no link that
// another user planted in a sticky world-writable directory. A failure is
// the OSError that open() would raise for its errno (PermissionError for
// such a link), naming path as given.
void savedTo(const py::object& path, const std::string& text) {
    const py::module_ os = py::module_::import("os");
    const py::object given = os.attr("fsdecode")(os.attr("fspath")(path));
    const std::string name = os.attr("fsencode")(given).cast<std::string>();
    if (name.find('\0') != std::string::npos) {
        throw py::value_error("embedded null byte");
    }
    tools::AtomicOutput output;
    std::string error;
    {
        const py::gil_scoped_release unlocked;  // a sync to disk may take a while
        error = output.open(name);
        if (error.empty()) {
            error = output.commit(text);
        }
    }
    if (error.empty()) {
        return;
    }
    // OSError(errno, ...) makes the subclass that the errno stands for.
    const py::object raised = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        output.errorNumber(), os.attr("fsdecode")(py::bytes(error)), given);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
    throw py::error_already_set();
}

// The model file at the path that a Python function of the package gives.
std::unique_ptr<PythonModel> loadedFrom(const py::object& path) {
    const py::module_ files = py::module_::import("wordcode._files");
    const py::tuple read = files.attr("read_limited")(path, kMaxModelFileBytes + 1);
    return parsedModel(read[0].cast<std::string>(), read[1].cast<std::string>());
}

}  // namespace

const PythonModel& chosen(const py::handle& model) {
    if (model.is_none()) {
        return PythonModel::builtIn();
    }
    if (!py::isinstance<PythonModel>(model)) {
        throw py::type_error("model is a wordcode.Model, not " + typeName(model));
    }
    return model.cast<const PythonModel&>();
}

bool flagOf(const py::handle& flag, const char* name) {
    if (!PyBool_Check(flag.ptr()) && PyObject_IsInstance(flag.ptr(), numpyBoolType().ptr()) != 1) {
        throw py::type_error(std::string(name) + " is a bool, not " + typeName(flag));
    }
    return PyObject_IsTrue(flag.ptr()) == 1;
}

void bindModel(py::module_& module) {
    // Signatures in the docstrings, as for the coding functions.
    py::options options;
    options.disable_function_signatures();
    py::class_<PythonModel> modelClass(module, "Model",
                                       "A context model: the table that codes are made with.");
    reinterpret_cast<PyTypeObject*>(modelClass.ptr())->tp_new = refuseNew;
    modelClass
        .def_static(
            "builtin", [] { return &PythonModel::builtIn(); }, py::return_value_policy::reference,
            "builtin() -> Model\n\nThe model built into wordcode.")
        .def_static(
            "from_text",
            [](const py::handle& text, const py::handle& source) {
                // A lone surrogate stays in the text as bytes that are no UTF-8,
                // which the loader names; in the name, as os.fsencode keeps it.
                return parsedModel(bytesOf(text, "text", "surrogatepass"),
                                   bytesOf(source, "source", "surrogateescape"));
            },
            py::arg("text"), py::arg("source") = "<text>",
            "from_text(text: str | bytes, source: str | bytes = '<text>') -> Model\n\n"
            "The model in text of the model file format; ValueError naming source and the line "
            "when it is not a sound model.")
        .def_static("load", &loadedFrom, py::arg("path"),
                    "load(path: str | bytes | os.PathLike) -> Model\n\n"
                    "The model in a model file: OSError when it cannot be read, ValueError "
                    "naming the file and the line when it is not a sound model.")
        .def_static(
            "shipped",
            [](const py::handle& name) {
                const py::module_ shipped = py::module_::import("wordcode._shipped");
                return loadedFrom(shipped.attr("shipped_path")(name));
            },
            py::arg("name"),
            "shipped(name: str) -> Model\n\n"
            "A model file that ships with the package, by its name (american-english-0.1): "
            "wordcode.shipped_models() names them all; ValueError for any other name.")
        .def_static(
            "train",
            [](const py::handle& words, const py::handle& heldOut, const py::handle& threads,
               const py::handle& name) {
                TrainingRequest request;
                request.heldOutPercent = heldOutPercent(heldOut);
                request.threads = threadCount(threads);
                request.trainedOn = listNames(name);
                // A pandas Series gives its values, with missing items skipped and counted.
                const py::object given =
                    py::module_::import("wordcode._series").attr("training_words")(words);
                return trainedModel(WordItems(given, tools::kMaxWordBytes), request);
            },
            py::arg("words"), py::arg("held_out") = 0.2, py::kw_only(),
            py::arg("threads") = py::none(), py::arg("name") = py::none(),
            "train(words: Iterable[str | bytes] | numpy.ndarray, held_out: float = 0.2, *, "
            "threads: int | None = None, name: str | None = None) -> Model\n\n"
            "A model trained on words (str or bytes) as wordcode train trains one on a list: "
            "held_out is the share of the unique words kept back to judge each stage by. "
            "In a pandas Series, missing items (None, NaN, pandas.NA) are skipped, and a "
            "UserWarning counts them.")
        .def(
            "save",
            [](const PythonModel& model, const py::object& path) {
                savedTo(path, modelText(model));
            },
            py::arg("path"),
            "save(self, path: str | bytes | os.PathLike) -> None\n\n"
            "Writes the model file: in full or not at all, replacing the file only when done.")
        .def("to_text", &modelText, "to_text(self) -> str\n\nThe model file's text.")
        .def_property_readonly(
            "fingerprint",
            [](const PythonModel& model) { return fingerprintText(model.model().fingerprint()); },
            "The 8 hexadecimal digits (str) that name the table codes were made with.")
        .def_property_readonly(
            "trained_on",
            [](const PythonModel& model) {
                py::list names;
                for (const std::string& name : model.model().trainedOn()) {
                    names.append(textOf(name));
                }
                return names;
            },
            "The names (list[str]) of the word lists the model was trained on, as its file "
            "says.")
        .def("__eq__", &sameTable, py::is_operator(),
             "__eq__(self, other: object) -> bool\n\nWhether the tables are the same.")
        .def(
            "__hash__",
            [](const PythonModel& model) { return py::int_(model.model().fingerprint()); },
            "__hash__(self) -> int\n\nThe fingerprint, as a number.")
        .def("__repr__", &shownModel, "__repr__(self) -> str")
        .def("__reduce__", &reduced,
             "__reduce__(self) -> tuple\n\n"
             "For pickle: the built-in model comes back as itself, any other from its model "
             "file's text, with the same fingerprint and lists.");
}

}  // namespace wordcode::python
