#pragma once

#include <pybind11/pybind11.h>

namespace gep::python {

// key_table(): one dict per key of an experiment, in table order.
void DefineKeyTable(pybind11::module_& module);

}  // namespace gep::python
