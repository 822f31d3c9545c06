// The parts of the extension module, each defined in a file of its own.
#pragma once

#include <pybind11/pybind11.h>

namespace wordcode::python {

class PythonModel;

// The model that a call's model= names: the built-in one for None.
const PythonModel& chosen(const PythonModel* model);

void bindModel(pybind11::module_& module);
void bindCoding(pybind11::module_& module);

}  // namespace wordcode::python
