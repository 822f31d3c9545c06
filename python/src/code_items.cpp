#include "code_items.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "batch_items.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

constexpr long long kFirstCode = -(1LL << 31);
constexpr long long kLastCode = std::numeric_limits<std::uint32_t>::max();
// The same bounds as floats, which hold them exactly.
constexpr double kFirstFloat = -2147483648.0;
constexpr double kLastFloat = 4294967295.0;

[[noreturn]] void outOfRange(const std::string& shown, std::size_t position) {
    throw py::value_error(itemPlace(position) + "code " + shown +
                          " is outside -2147483648 to 4294967295 (0xFFFFFFFF; a negative code "
                          "stands for its value plus 2^32)");
}

[[noreturn]] void notAnInteger(PyObject* object, std::size_t position) {
    std::string what = itemPlace(position) + "a code is an int, not " + Py_TYPE(object)->tp_name;
    if (PyUnicode_Check(object) || PyBytes_Check(object)) {
        what += " (for hexadecimal text, int(text, 16))";
    }
    throw py::type_error(what);
}

// A float was never a code before whole ones were: the rest stay a TypeError.
[[noreturn]] void notAWholeCode(double value, std::size_t position) {
    throw py::type_error(itemPlace(position) +
                         "a float is a code only when it holds a whole number from -2147483648 "
                         "to 4294967295 (or NaN, for none), not " +
                         py::repr(py::float_(value)).cast<std::string>());
}

// The 32 bits of a code in range: a negative one wraps to its value plus 2^32.
std::uint32_t wrapped(long long value) {
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> codeOfFloat(double value, std::size_t position) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    if (!(value >= kFirstFloat && value <= kLastFloat) || value != std::floor(value)) {
        notAWholeCode(value, position);
    }
    return wrapped(static_cast<long long>(value));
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

// A Python float (numpy.float64 is one) or a numpy float of no more bits:
// a wider one would be rounded on its way to a double, and a fraction with it.
bool isFloat(PyObject* object) {
    if (PyFloat_Check(object)) {
        return true;
    }
    if (PyLong_Check(object) || PyObject_IsInstance(object, numpyFloatingType().ptr()) != 1) {
        return false;
    }
    return py::handle(object).attr("itemsize").cast<std::size_t>() <= sizeof(double);
}

std::optional<std::uint32_t> codeAt(PyObject* object, std::size_t position) {
    if (isTruthValue(object)) {
        notAnInteger(object, position);
    }
    if (isFloat(object)) {
        const double value = PyFloat_AsDouble(object);
        if (value == -1.0 && PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        return codeOfFloat(value, position);
    }
    if (!PyIndex_Check(object)) {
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
    if (overflow != 0 || value < kFirstCode || value > kLastCode) {
        outOfRange(py::repr(number).cast<std::string>(), position);
    }
    return wrapped(value);
}

void put(CodeItems& items, std::size_t position, std::optional<std::uint32_t> code) {
    items.codes[position] = code.value_or(0);
    if (!code) {
        items.missing.push_back(position);
    }
}

CodeItems codesOfSequence(py::handle codes) {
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
    PyObject** objects = PySequence_Fast_ITEMS(sequence.ptr());
    CodeItems items;
    items.codes.resize(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        const auto position = static_cast<std::size_t>(i);
        put(items, position, codeAt(objects[i], position));
    }
    return items;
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
CodeItems codesOfIntegers(const py::array& array) {
    const bool swapped = swappedOrder(array);
    CodeItems items;
    items.codes.resize(static_cast<std::size_t>(array.size()));
    forEachItemOf(array, [&](const char* item, std::size_t position) {
        const auto value = loadItem<Integer>(item, swapped);
        bool inRange = false;
        if constexpr (std::is_signed_v<Integer>) {
            inRange = value >= kFirstCode && value <= kLastCode;
        } else {
            inRange = value <= static_cast<unsigned long long>(kLastCode);
        }
        if (!inRange) {
            outOfRange(std::to_string(value), position);
        }
        items.codes[position] = wrapped(static_cast<long long>(value));
    });
    return items;
}

template <typename Signed, typename Unsigned>
CodeItems codesOfWidth(const py::array& array, char kind) {
    return kind == 'i' ? codesOfIntegers<Signed>(array) : codesOfIntegers<Unsigned>(array);
}

// A float32 or float64 array of either byte order, read where it lies.
template <typename Float>
CodeItems codesOfFloats(const py::array& array) {
    using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    static_assert(sizeof(Float) == sizeof(Bits));
    const bool swapped = swappedOrder(array);
    CodeItems items;
    items.codes.resize(static_cast<std::size_t>(array.size()));
    forEachItemOf(array, [&](const char* item, std::size_t position) {
        const auto bits = static_cast<Bits>(loadItem<Bits>(item, swapped));
        Float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        put(items, position, codeOfFloat(static_cast<double>(value), position));
    });
    return items;
}

CodeItems codesOfArray(const py::array& array) {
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
    if (kind == 'f') {
        switch (array.itemsize()) {
            // Every float16 is a float32 too, and its copy is half the size of the codes.
            case 2: return codesOfFloats<float>(py::array(array.attr("astype")("float32")));
            case 4: return codesOfFloats<float>(array);
            case 8: return codesOfFloats<double>(array);
            default: break;  // wider than a double: rounded on the way, a fraction with it
        }
    }
    throw py::type_error("a numpy array of dtype " + py::str(array.dtype()).cast<std::string>() +
                         " holds no codes: codes are integers, or floats (of at most 64 bits) "
                         "that hold whole numbers");
}

}  // namespace

std::optional<std::uint32_t> codeOf(py::handle code) {
    return codeAt(code.ptr(), kNoPosition);
}

CodeItems codesOf(py::handle codes) {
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
