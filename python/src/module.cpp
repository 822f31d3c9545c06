// wordcode._core: the coder, the batch coder, the word analysis and the
// models of the C++ library, for the Python package around it.
#include <pybind11/pybind11.h>

#include "batch_items.h"
#include "bindings.h"

PYBIND11_MODULE(_core, module) {
    module.doc() = "The wordcode library's coder, word analysis and models.";
    module.attr("__version__") = WORDCODE_VERSION;
    wordcode::python::bindModel(module);
    wordcode::python::bindCoding(module);
    wordcode::python::prepareStatics();
}
