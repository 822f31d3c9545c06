#include "batch_items.h"

#include <cstring>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#include <unistd.h>
#endif

namespace py = pybind11;

namespace wordcode::python {

std::string itemPlace(std::size_t position) {
    return position == kNoPosition ? std::string() : "item " + std::to_string(position) + ": ";
}

void refuseMaskedItems(const py::array& array) {
    const py::module_ masked = py::module_::import("numpy.ma");
    if (!masked.attr("isMaskedArray")(array).cast<bool>()) {
        return;
    }
    const py::array mask = masked.attr("getmaskarray")(array);
    std::size_t first = kNoPosition;
    forEachItemOf(mask, [&](const char* item, std::size_t position) {
        if (first == kNoPosition && *item != 0) {
            first = position;
        }
    });
    if (first != kNoPosition) {
        throw py::value_error(
            itemPlace(first) +
            "masked, with no value to code (fill or drop the masked items first)");
    }
}

bool swappedOrder(const py::array& array) {
    const char order = array.dtype().attr("byteorder").cast<char>();
    constexpr char kOther = PY_BIG_ENDIAN ? '<' : '>';
    return order == kOther;
}

py::list objectItems(const py::array& array) {
    py::list items(static_cast<std::size_t>(array.size()));
    forEachItemOf(array, [&](const char* item, std::size_t position) {
        PyObject* object = nullptr;
        std::memcpy(&object, item, sizeof(void*));  // the item's PyObject*, perhaps not aligned
        // A new reference each, so that the list holds them whatever becomes of the array.
        items[position] = py::reinterpret_borrow<py::object>(object);
    });
    return items;
}

const py::handle& numpyBoolType() {
    // Held for the life of the process, as the module that made it is.
    static const py::handle type = py::object(py::module_::import("numpy").attr("bool_")).release();
    return type;
}

const py::handle& numpyFloatingType() {
    static const py::handle type =
        py::object(py::module_::import("numpy").attr("floating")).release();
    return type;
}

void prepareStatics() {
    py::detail::npy_api::get();  // pybind11's own, made on the first array it meets
    numpyBoolType();
    numpyFloatingType();
    py::module_::import("numpy.ma");
    py::module_::import("wordcode._files");
}

void takeLockBack(PyThreadState* state) {
#if defined(__GLIBCXX__)
    try {
        PyEval_RestoreThread(state);
    } catch (abi::__forced_unwind&) {
        // Never leaves the handler, so the unwinding ends here; Python
        // itself came to let such threads wait, in later versions.
        for (;;) {
            pause();
        }
    }
#else
    PyEval_RestoreThread(state);
#endif
}

void stopOnSignal() {
    if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
    }
}

}  // namespace wordcode::python
