// The parts of the extension module, each defined in a file of its own.
#pragma once

#include <pybind11/pybind11.h>

namespace wordcode::python {

class PythonModel;

// The model that a call's model= names: the built-in one for None;
// TypeError for anything but a wordcode.Model. (Arguments are checked
// here, not by pybind11, whose message would show every word of a batch.)
const PythonModel& chosen(const pybind11::handle& model);

// A flag such as keep_padding: a bool, numpy's too; TypeError for anything else.
bool flagOf(const pybind11::handle& flag, const char* name);

void bindModel(pybind11::module_& module);
void bindCoding(pybind11::module_& module);

}  // namespace wordcode::python
