// Codes from Python: integers from -2147483648 to 2^32 - 1, given as Python
// ints, numpy integers or anything else that is an integer (has
// __index__); a negative code stands for its value plus 2^32, the form a
// signed 32-bit column (PostgreSQL's integer) holds. A float is a code
// when it holds a whole number in that range, and NaN is none: codes come
// as float64 with NaN out of a merge that found no code for a row. A bool,
// another float or a string is no code, and a code out of range is refused
// with its position, never cut to 32 bits.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wordcode::python {

// Nothing for NaN; TypeError for what is no integer or no whole float in
// range, ValueError for an integer out of range.
std::optional<std::uint32_t> codeOf(pybind11::handle code);

struct CodeItems {
    std::vector<std::uint32_t> codes;  // 0 where there is none
    std::vector<std::size_t> missing;  // the places of the NaNs, in order
};

// Any sequence, iterable or array-like of codes, in C order for a numpy
// array of any shape. Errors as for one code, naming the item's place.
CodeItems codesOf(pybind11::handle codes);

}  // namespace wordcode::python
