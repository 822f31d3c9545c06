// Codes from Python: integers from 0 to 2^32 - 1, given as Python ints,
// numpy integers or anything else that is an integer (has __index__). A
// bool, a float or a string is no code, and a code out of range is
// refused with its position, never cut to 32 bits.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

namespace wordcode::python {

// TypeError for what is not an integer, ValueError for one out of range.
std::uint32_t codeOf(pybind11::handle code);

// Any sequence, iterable or array-like of codes, in C order for a numpy
// array of any shape. Errors as for one code, naming the item's place.
std::vector<std::uint32_t> codesOf(pybind11::handle codes);

}  // namespace wordcode::python
