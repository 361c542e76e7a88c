#pragma once

#include <pybind11/pybind11.h>

namespace gep::python {

// predict() and export(): a model file's text put to use.
void DefineModelFunctions(pybind11::module_& module);

}  // namespace gep::python
