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

// Batches smaller than this keep the lock: releasing it would cost more than it frees.
inline constexpr std::size_t kUnlockedFrom = 256;

// Takes the lock back after a call that let it go. While Python shuts down
// it ends a thread that asks for the lock, by unwinding it: that would run
// the destructors of the Python objects on this thread's stack without the
// lock, and crash. Such a thread waits instead, for the process to end.
void takeLockBack(PyThreadState* state);

// Runs work, which must not touch Python, with the lock (the GIL) released
// for a batch of kUnlockedFrom items or more.
template <typename Work>
void withoutLock(std::size_t items, Work work) {
    if (items < kUnlockedFrom) {
        work();
        return;
    }
    PyThreadState* state = PyEval_SaveThread();
    try {
        work();
    } catch (...) {
        takeLockBack(state);
        throw;
    }
    takeLockBack(state);
}

// numpy.bool_, whose items are ints to Python but no codes or counts.
const pybind11::handle& numpyBoolType();

// numpy.floating, of which only numpy.float64 is a Python float.
const pybind11::handle& numpyFloatingType();

// Makes, while the module is imported, what the calls keep in statics:
// made later, by the first of several threads at once, a static whose
// making runs Python code (an import) would wait for the lock while the
// others hold the lock and wait for the static.
void prepareStatics();

// Raises KeyboardInterrupt (or what a signal handler raised) when a signal
// came during a long call; called between its blocks, with the lock held.
void stopOnSignal();

}  // namespace wordcode::python
