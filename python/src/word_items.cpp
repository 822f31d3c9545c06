#include "word_items.h"

#include <cstdint>
#include <cstring>

#include "batch_items.h"

namespace py = pybind11;

namespace wordcode::python {

namespace {

constexpr Py_ssize_t kPrefetchAhead = 16;

void checkBytes(std::string_view bytes, std::size_t position, std::size_t maxBytes) {
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
        const auto at = static_cast<const char*>(nul) - bytes.data();
        throw py::value_error(itemPlace(position) + "the word holds a NUL at byte " +
                              std::to_string(at) + ", where the coder would cut it short");
    }
    if (bytes.size() > maxBytes) {
        throw py::value_error(itemPlace(position) + "the word is longer than " +
                              std::to_string(maxBytes) +
                              " bytes, the most a line of a word list holds");
    }
}

std::string_view bytesOf(py::handle word, std::size_t position, std::size_t maxBytes) {
    PyObject* object = word.ptr();
    const char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyUnicode_Check(object)) {
        // CPython keeps the UTF-8 form with the str, NUL-terminated, for as long as it lives.
        data = PyUnicode_AsUTF8AndSize(object, &size);
        // Only a lone surrogate is the word's fault; anything else (no memory) passes as it is.
        if (data == nullptr && PyErr_ExceptionMatches(PyExc_UnicodeEncodeError) == 0) {
            throw py::error_already_set();
        }
        if (data == nullptr) {
            py::raise_from(
                PyExc_ValueError,
                (itemPlace(position) + "the word has no UTF-8 form (it holds a lone surrogate)")
                    .c_str());
            throw py::error_already_set();
        }
    } else if (PyBytes_Check(object)) {
        data = PyBytes_AS_STRING(object);  // NUL-terminated too
        size = PyBytes_GET_SIZE(object);
    } else {
        throw py::type_error(itemPlace(position) + "a word is a str or bytes, not " +
                             Py_TYPE(object)->tp_name);
    }
    const std::string_view bytes(data, static_cast<std::size_t>(size));
    checkBytes(bytes, position, maxBytes);
    return bytes;
}

// Appends code point to out as UTF-8; false for one that has no UTF-8 form:
// a surrogate, which stands for half a character, or a value past U+10FFFF.
bool appendUtf8(std::uint32_t point, std::string& out) {
    if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return false;
    }
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return true;
}

}  // namespace

std::string_view wordBytes(py::handle word, std::size_t maxBytes) {
    return bytesOf(word, kNoPosition, maxBytes);
}

WordItems::WordItems(py::handle words, std::size_t maxBytes, bool keepItems)
    : keepItems_(keepItems) {
    if (PyUnicode_Check(words.ptr()) || PyBytes_Check(words.ptr())) {
        throw py::type_error(
            "words are a sequence or iterable of str or bytes, not a single str or bytes");
    }
    if (!py::isinstance<py::array>(words)) {
        readSequence(words, maxBytes);
        return;
    }
    const auto array = py::reinterpret_borrow<py::array>(words);
    refuseMaskedItems(array);
    isArray_ = true;
    shape_.assign(array.shape(), array.shape() + array.ndim());
    kind_ = array.dtype().kind();
    if (kind_ == 'O') {
        readSequence(objectItems(array), maxBytes);
        return;
    }
    if (kind_ != 'S' && kind_ != 'U') {
        throw py::type_error("a numpy array of dtype " +
                             py::str(array.dtype()).cast<std::string>() +
                             " holds no words: words are str or bytes (dtype U, S or object)");
    }
    std::vector<std::size_t> starts;
    starts.reserve(static_cast<std::size_t>(array.size()));
    const auto width = static_cast<std::size_t>(array.itemsize());
    const bool swapped = swappedOrder(array);
    forEachItemOf(array, [&](const char* item, std::size_t position) {
        starts.push_back(owned_.size());
        if (kind_ == 'S') {
            appendBytesItem(std::string_view(item, width));
        } else {
            appendUnicodeItem(item, width / 4, swapped, position);
        }
        checkBytes(std::string_view(owned_).substr(starts.back()), position, maxBytes);
        lengths_.push_back(owned_.size() - starts.back());
        owned_ += '\0';
    });
    pointIntoOwned(starts);
}

void WordItems::readSequence(py::handle words, std::size_t maxBytes) {
    PyObject* fast =
        PySequence_Fast(words.ptr(), "words are a sequence or iterable of str or bytes");
    if (fast == nullptr) {
        throw py::error_already_set();
    }
    auto sequence = py::reinterpret_steal<py::object>(fast);
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(fast);
    PyObject** items = PySequence_Fast_ITEMS(fast);
    std::vector<std::size_t> starts;
    starts.reserve(static_cast<std::size_t>(count));
    lengths_.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        // The items lie all over the heap: asking for one well ahead hides
        // the wait for memory, which is most of the time a word takes here.
        // (A str's bytes follow its header, so one line ahead holds both.)
        if (i + kPrefetchAhead < count) {
            __builtin_prefetch(items[i + kPrefetchAhead]);
        }
        // No Python code runs here, so the list cannot change under the loop.
        const std::string_view bytes = bytesOf(items[i], static_cast<std::size_t>(i), maxBytes);
        // Copied while they are at hand: the coder reads the words again in
        // its own order, which is far faster from one block than from
        // objects all over the heap, and the copies stay put while the lock
        // is released, whatever other threads do to the objects.
        starts.push_back(owned_.size());
        lengths_.push_back(bytes.size());
        owned_.append(bytes);
        owned_ += '\0';
    }
    pointIntoOwned(starts);
    if (keepItems_) {
        items_ = PyList_Check(fast) ? py::reinterpret_steal<py::object>(PyList_AsTuple(fast))
                                    : std::move(sequence);
        if (!items_) {
            throw py::error_already_set();
        }
    }
}

void WordItems::appendBytesItem(std::string_view item) {
    // numpy pads an item with NULs, which are no part of it.
    const std::size_t end = item.find_last_not_of('\0');
    owned_.append(item.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

void WordItems::appendUnicodeItem(const char* item, std::size_t width, bool swapped,
                                  std::size_t position) {
    std::vector<std::uint32_t>& points = points_;
    points.resize(width);
    std::memcpy(points.data(), item, width * 4);  // UCS-4, perhaps not aligned
    std::size_t length = width;
    if (swapped) {
        for (std::uint32_t& point : points) {
            point = __builtin_bswap32(point);
        }
    }
    while (length > 0 && points[length - 1] == 0) {
        --length;  // numpy's padding
    }
    for (std::size_t k = 0; k < length; ++k) {
        if (!appendUtf8(points[k], owned_)) {
            throw py::value_error(
                itemPlace(position) + "the word has no UTF-8 form (it holds a " +
                (points[k] <= 0x10FFFF ? "lone surrogate" : "value past U+10FFFF") + ")");
        }
    }
}

void WordItems::pointIntoOwned(const std::vector<std::size_t>& starts) {
    // Only now that owned_ has all its bytes does it stop moving.
    pointers_.reserve(starts.size());
    for (const std::size_t start : starts) {
        pointers_.push_back(owned_.data() + start);
    }
}

py::object WordItems::item(std::size_t i) const {
    if (items_) {
        return py::reinterpret_borrow<py::object>(
            PySequence_Fast_ITEMS(items_.ptr())[static_cast<Py_ssize_t>(i)]);
    }
    if (kind_ == 'S') {
        return py::bytes(pointers_[i], lengths_[i]);
    }
    return py::str(pointers_[i], lengths_[i]);  // decoded from the UTF-8 made above
}

}  // namespace wordcode::python
