#pragma once

#include <pybind11/pybind11.h>

namespace gep::python {

// run() and batch(): searches with the GIL released, stopped by Ctrl-C.
void DefineSearch(pybind11::module_& module);

}  // namespace gep::python
