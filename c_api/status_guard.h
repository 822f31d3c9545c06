// The C interface's one way out: every function's body runs here, so that no
// exception crosses into C; the library throws only std::bad_alloc.
#pragma once

#include <new>

#include "wordcode.h"

namespace wordcode::c_interface {

template <class Body>
int guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return WORDCODE_ERROR_MEMORY;
    } catch (...) {
        // Nothing else is thrown; a length_error or the like is memory too.
        return WORDCODE_ERROR_MEMORY;
    }
}

}  // namespace wordcode::c_interface
