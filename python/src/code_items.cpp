#include "code_items.h"

#include <pybind11/numpy.h>

#include <limits>
#include <string>
#include <type_traits>

namespace py = pybind11;

namespace wordcode::python {

namespace {

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
constexpr unsigned long long kLastCode = std::numeric_limits<std::uint32_t>::max();

std::string place(std::size_t position) {
    return position == kNoPosition ? std::string() : "item " + std::to_string(position) + ": ";
}

[[noreturn]] void outOfRange(const std::string& shown, std::size_t position) {
    throw py::value_error(place(position) + "code " + shown +
                          " is outside 0 to 4294967295 (0xFFFFFFFF)");
}

[[noreturn]] void notAnInteger(PyObject* object, std::size_t position) {
    std::string what = place(position) + "a code is an int, not " + Py_TYPE(object)->tp_name;
    if (PyUnicode_Check(object) || PyBytes_Check(object)) {
        what += " (for hexadecimal text, int(text, 16))";
    }
    throw py::type_error(what);
}

std::uint32_t codeAt(PyObject* object, std::size_t position) {
    // True and False are ints to Python, but no one means a code by them.
    if (PyBool_Check(object) || !PyIndex_Check(object)) {
        notAnInteger(object, position);
    }
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(object));
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) > kLastCode) {
        outOfRange(py::repr(number).cast<std::string>(), position);
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> codesOfSequence(py::handle codes) {
    PyObject* fast = PySequence_Fast(codes.ptr(), "codes are a sequence or iterable of ints");
    if (fast == nullptr) {
        throw py::error_already_set();
    }
    const auto sequence = py::reinterpret_steal<py::object>(fast);
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(fast);
    PyObject** items = PySequence_Fast_ITEMS(fast);
    std::vector<std::uint32_t> result(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        result[static_cast<std::size_t>(i)] = codeAt(items[i], static_cast<std::size_t>(i));
    }
    return result;
}

// An integer array, checked item by item in the widest type of its kind.
template <typename Wide>
std::vector<std::uint32_t> codesOfIntegers(const py::array& array) {
    const py::module_ numpy = py::module_::import("numpy");
    const auto wide = py::reinterpret_borrow<py::array>(
        numpy.attr("ascontiguousarray")(array, py::dtype::of<Wide>()));
    const auto* values = static_cast<const Wide*>(wide.data());
    std::vector<std::uint32_t> result(static_cast<std::size_t>(wide.size()));
    for (std::size_t i = 0; i < result.size(); ++i) {
        const Wide value = values[i];
        bool negative = false;
        if constexpr (std::is_signed_v<Wide>) {
            negative = value < 0;
        }
        if (negative || static_cast<unsigned long long>(value) > kLastCode) {
            outOfRange(std::to_string(value), i);
        }
        result[i] = static_cast<std::uint32_t>(value);
    }
    return result;
}

}  // namespace

std::uint32_t codeOf(py::handle code) {
    return codeAt(code.ptr(), kNoPosition);
}

std::vector<std::uint32_t> codesOf(py::handle codes) {
    if (PyIndex_Check(codes.ptr()) && !py::isinstance<py::array>(codes)) {
        throw py::type_error("codes are a sequence or iterable of ints, not a single int");
    }
    if (PyUnicode_Check(codes.ptr()) || PyBytes_Check(codes.ptr())) {
        throw py::type_error("codes are a sequence or iterable of ints, not a str or bytes");
    }
    if (!py::isinstance<py::array>(codes)) {
        return codesOfSequence(codes);
    }
    const auto array = py::reinterpret_borrow<py::array>(codes);
    switch (array.dtype().kind()) {
        case 'i': return codesOfIntegers<std::int64_t>(array);
        case 'u': return codesOfIntegers<std::uint64_t>(array);
        case 'O': return codesOfSequence(array.attr("ravel")());
        default:
            throw py::type_error("a numpy array of dtype " +
                                 py::str(array.dtype()).cast<std::string>() +
                                 " holds no codes: codes are integers");
    }
}

}  // namespace wordcode::python
