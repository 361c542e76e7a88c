/*
 * Defines the _core module: its doc and version, the MemoryError translator, then the key table,
 * the Experiment class, run and batch, and predict and export.
 */
#include <pybind11/pybind11.h>

#include "errors.hpp"
#include "experiment_object.hpp"
#include "keys.hpp"
#include "model_functions.hpp"
#include "search.hpp"

PYBIND11_MODULE(_core, module) {
  module.doc() = "The gep library: experiments, seeded runs and batches, predictions and exports";
  module.attr("__version__") = GEP_VERSION;
  gep::python::RegisterErrorTranslators();
  gep::python::DefineKeyTable(module);
  gep::python::DefineExperiment(module);
  gep::python::DefineSearch(module);
  gep::python::DefineModelFunctions(module);
}
