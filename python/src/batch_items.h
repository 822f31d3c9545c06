// What the readers of batches share: how an item's place is named in a
// message, and numpy arrays read item by item as they lie in memory.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wordcode::python {

inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// "item 3: " before what is wrong with the item at position 3 of a batch;
// nothing for a single word or code.
std::string itemPlace(std::size_t position);

// A masked item of a numpy.ma array has no value to code: ValueError
// naming the first one.
void refuseMaskedItems(const pybind11::array& array);

// Whether the array's items are in the other byte order than this machine's.
bool swappedOrder(const pybind11::array& array);

// Calls visit(item, position) for each item of the array, in C order,
// through its strides: a view is never copied (a broadcast one may stand
// for far more items than it has memory).
template <typename Visit>
void forEachItemOf(const pybind11::array& array, Visit visit) {
    const auto count = static_cast<std::size_t>(array.size());
    const auto axes = static_cast<std::size_t>(array.ndim());
    const pybind11::ssize_t* shape = array.shape();
    const pybind11::ssize_t* strides = array.strides();
    std::vector<pybind11::ssize_t> index(axes, 0);
    const char* item = static_cast<const char*>(array.data());
    for (std::size_t position = 0; position < count; ++position) {
        visit(item, position);
        // The next index in C order: the last axis moves fastest, and an
        // axis that wraps goes back to its start and carries to the one before.
        for (std::size_t axis = axes; axis-- > 0;) {
            if (++index[axis] < shape[axis]) {
                item += strides[axis];
                break;
            }
            item -= strides[axis] * (shape[axis] - 1);
            index[axis] = 0;
        }
    }
}

// The items of an object array, in C order, as a list of their own.
pybind11::list objectItems(const pybind11::array& array);

}  // namespace wordcode::python
