// Words from Python, as the NUL-terminated bytes the coder reads: a str is
// coded as its UTF-8 bytes and a bytes object as it is, exactly as wordcode
// codes a line. An item the coder would misread is refused with its
// position, never coded: a NUL inside a word would cut it short there.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace wordcode::python {

inline constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

// One word's bytes, which stay valid while the object word lives; the
// pointer is NUL-terminated. TypeError for anything but str or bytes,
// ValueError for a NUL inside it, for a str that has no UTF-8 form (a lone
// surrogate) and for more than maxBytes bytes.
std::string_view wordBytes(pybind11::handle word, std::size_t maxBytes = kAnyLength);

// The words of a batch: any sequence or iterable of str or bytes, or a
// numpy array of dtype U, S or object (of any shape, read in C order).
// Errors as for one word, naming the item's place in the batch.
class WordItems {
public:
    // keepItems: whether item() will be asked for.
    explicit WordItems(pybind11::handle words, std::size_t maxBytes = kAnyLength,
                       bool keepItems = false);

    std::size_t size() const { return pointers_.size(); }
    const char* const* pointers() const { return pointers_.data(); }
    std::string_view word(std::size_t i) const { return {pointers_[i], lengths_[i]}; }
    // The item as the caller gave it: the str or bytes object itself, or
    // a str or bytes made from the element of a U or S array.
    pybind11::object item(std::size_t i) const;
    // Whether the words came as a numpy array, and its shape.
    bool fromArray() const { return isArray_; }
    const std::vector<pybind11::ssize_t>& shape() const { return shape_; }

private:
    void readSequence(pybind11::handle words, std::size_t maxBytes);
    void appendBytesItem(std::string_view item);
    void appendUnicodeItem(const char* item, std::size_t width, bool swapped, std::size_t position);
    void pointIntoOwned(const std::vector<std::size_t>& starts);

    bool keepItems_;
    pybind11::object items_;  // a tuple of the items, when kept
    bool isArray_ = false;
    char kind_ = 0;  // the array's kind
    std::vector<pybind11::ssize_t> shape_;
    std::string owned_;  // the words' bytes, each NUL-terminated
    std::vector<const char*> pointers_;
    std::vector<std::size_t> lengths_;
    std::vector<std::uint32_t> points_;  // the code points of the U item being read
};

}  // namespace wordcode::python
