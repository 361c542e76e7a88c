#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "experiment/experiment.hpp"

namespace gep::python {

// An experiment loaded for Python, with what every run of it records.
struct LoadedExperiment {
  std::shared_ptr<const experiment::Experiment> experiment;
  std::string digest;
  std::string record;  // the compact JSON record of every result line
};

// load_experiment() and the Experiment class.
void DefineExperiment(pybind11::module_& module);

}  // namespace gep::python
