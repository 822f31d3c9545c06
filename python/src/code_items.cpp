#include "code_items.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "batch_items.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

constexpr unsigned long long kLastCode = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void outOfRange(const std::string& shown, std::size_t position) {
    throw py::value_error(itemPlace(position) + "code " + shown +
                          " is outside 0 to 4294967295 (0xFFFFFFFF)");
}

[[noreturn]] void notAnInteger(PyObject* object, std::size_t position) {
    std::string what = itemPlace(position) + "a code is an int, not " + Py_TYPE(object)->tp_name;
    if (PyUnicode_Check(object) || PyBytes_Check(object)) {
        what += " (for hexadecimal text, int(text, 16))";
    }
    throw py::type_error(what);
}

// True and False are ints to Python, numpy's too, but no one means a code by them.
bool isTruthValue(PyObject* object) {
    if (PyBool_Check(object)) {
        return true;
    }
    if (PyLong_Check(object)) {
        return false;
    }
    return PyObject_IsInstance(object, numpyBoolType().ptr()) == 1;
}

std::uint32_t codeAt(PyObject* object, std::size_t position) {
    if (isTruthValue(object) || !PyIndex_Check(object)) {
        notAnInteger(object, position);
    }
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(object));
    // A Ctrl-C or want of memory is no fault of the item's: it passes as it is.
    if (!number && (PyErr_ExceptionMatches(PyExc_Exception) == 0 ||
                    PyErr_ExceptionMatches(PyExc_MemoryError) != 0)) {
        throw py::error_already_set();
    }
    if (!number) {
        // An __index__ of the item's own failed: say which item.
        py::raise_from(PyExc_TypeError,
                       (itemPlace(position) + "no code: its __index__ failed").c_str());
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
    auto sequence = py::reinterpret_steal<py::object>(fast);
    if (PyList_Check(fast)) {
        // An item's __index__ is Python code that may change the list: the
        // loop goes over a tuple of its own, which holds every item.
        sequence = py::reinterpret_steal<py::object>(PyList_AsTuple(fast));
        if (!sequence) {
            throw py::error_already_set();
        }
    }
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(sequence.ptr());
    PyObject** items = PySequence_Fast_ITEMS(sequence.ptr());
    std::vector<std::uint32_t> result(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        result[static_cast<std::size_t>(i)] = codeAt(items[i], static_cast<std::size_t>(i));
    }
    return result;
}

// The item's value, widened: Integer says its width and whether it is signed.
template <typename Integer>
auto loadItem(const char* item, bool swapped) {
    using Bits = std::make_unsigned_t<Integer>;
    Bits bits = 0;
    std::memcpy(&bits, item, sizeof bits);  // perhaps not aligned
    if (swapped) {
        Bits reversed = 0;
        for (std::size_t k = 0; k < sizeof bits; ++k) {
            reversed = static_cast<Bits>((reversed << 8) | ((bits >> (8 * k)) & 0xFF));
        }
        bits = reversed;
    }
    if constexpr (std::is_signed_v<Integer>) {
        // Two's complement: the top bit stands for -2^(width - 1), taken
        // away in two steps, since 2^63 itself is no long long.
        constexpr unsigned long long kTop = 1ULL << (8 * sizeof(Bits) - 1);
        const auto magnitude = static_cast<long long>(bits & ~kTop);
        return (bits & kTop) != 0 ? magnitude - static_cast<long long>(kTop - 1) - 1 : magnitude;
    } else {
        return static_cast<unsigned long long>(bits);
    }
}

// An integer array of any width and byte order, read where it lies.
template <typename Integer>
std::vector<std::uint32_t> codesOfIntegers(const py::array& array) {
    const bool swapped = swappedOrder(array);
    std::vector<std::uint32_t> result(static_cast<std::size_t>(array.size()));
    forEachItemOf(array, [&](const char* item, std::size_t position) {
        const auto value = loadItem<Integer>(item, swapped);
        bool negative = false;
        if constexpr (std::is_signed_v<Integer>) {
            negative = value < 0;
        }
        if (negative || static_cast<unsigned long long>(value) > kLastCode) {
            outOfRange(std::to_string(value), position);
        }
        result[position] = static_cast<std::uint32_t>(value);
    });
    return result;
}

template <typename Signed, typename Unsigned>
std::vector<std::uint32_t> codesOfWidth(const py::array& array, char kind) {
    return kind == 'i' ? codesOfIntegers<Signed>(array) : codesOfIntegers<Unsigned>(array);
}

std::vector<std::uint32_t> codesOfArray(const py::array& array) {
    refuseMaskedItems(array);
    const char kind = array.dtype().kind();
    if (kind == 'O') {
        return codesOfSequence(objectItems(array));
    }
    if (kind == 'i' || kind == 'u') {
        switch (array.itemsize()) {
            case 1: return codesOfWidth<std::int8_t, std::uint8_t>(array, kind);
            case 2: return codesOfWidth<std::int16_t, std::uint16_t>(array, kind);
            case 4: return codesOfWidth<std::int32_t, std::uint32_t>(array, kind);
            case 8: return codesOfWidth<std::int64_t, std::uint64_t>(array, kind);
            default: break;
        }
    }
    throw py::type_error("a numpy array of dtype " + py::str(array.dtype()).cast<std::string>() +
                         " holds no codes: codes are integers");
}

}  // namespace

std::uint32_t codeOf(py::handle code) {
    return codeAt(code.ptr(), kNoPosition);
}

std::vector<std::uint32_t> codesOf(py::handle codes) {
    if (py::isinstance<py::array>(codes) && py::reinterpret_borrow<py::array>(codes).ndim() == 0) {
        throw py::type_error(
            "codes are a sequence or iterable of ints, not a single int (a 0-d array)");
    }
    if (py::isinstance<py::array>(codes)) {
        return codesOfArray(py::reinterpret_borrow<py::array>(codes));
    }
    if (PyIndex_Check(codes.ptr())) {
        throw py::type_error("codes are a sequence or iterable of ints, not a single int");
    }
    if (PyUnicode_Check(codes.ptr())) {
        throw py::type_error(
            "codes are a sequence or iterable of ints, not a str (for hexadecimal text, "
            "int(text, 16))");
    }
    // Iterating bytes gives ints, one a byte: never what a caller of this means.
    if (PyBytes_Check(codes.ptr()) || PyByteArray_Check(codes.ptr()) ||
        PyMemoryView_Check(codes.ptr())) {
        throw py::type_error("codes are a sequence or iterable of ints, not " +
                             std::string(Py_TYPE(codes.ptr())->tp_name) +
                             " (for codes in binary, numpy.frombuffer)");
    }
    return codesOfSequence(codes);
}

}  // namespace wordcode::python
