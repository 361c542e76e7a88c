#include "experiment_object.hpp"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "errors.hpp"
#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "model/predict.hpp"
#include "study/result.hpp"

namespace gep::python {

namespace py = pybind11;

namespace {

LoadedExperiment Loaded(experiment::Experiment experiment) {
  auto shared = std::make_shared<const experiment::Experiment>(std::move(experiment));
  return {shared, experiment::ExperimentDigest(*shared), study::ExperimentRecordText(*shared)};
}

LoadedExperiment LoadExperiment(const std::vector<std::string>& settings,
                                const std::optional<std::filesystem::path>& file,
                                const py::object& X, const py::object& y) {
  if (!X.is_none() || !y.is_none()) {
    throw py::value_error("X, y: data given directly are not read yet");
  }
  auto loaded = experiment::LoadExperiment(file, settings);
  if (!loaded) ThrowRefusal(loaded.refusal());
  return Loaded(std::move(*loaded));
}

}  // namespace

void DefineExperiment(py::module_& module) {
  py::class_<LoadedExperiment>(module, "Experiment",
                               "An experiment, checked and ready to run (load_experiment)")
      .def_property_readonly("digest", [](const LoadedExperiment& loaded) { return loaded.digest; })
      .def_property_readonly("record", [](const LoadedExperiment& loaded) { return loaded.record; })
      .def_property_readonly(
          "case_count",
          [](const LoadedExperiment& loaded) { return loaded.experiment->cases.caseCount(); })
      .def_property_readonly(
          "test_case_count",
          [](const LoadedExperiment& loaded) { return loaded.experiment->testCases.caseCount(); })
      .def_property_readonly("column_names",
                             [](const LoadedExperiment& loaded) {
                               return model::ColumnNames(loaded.experiment->cases);
                             })
      .def_property_readonly(
          "fitness", [](const LoadedExperiment& loaded) { return loaded.experiment->fitness; })
      .def_property_readonly(
          "threshold", [](const LoadedExperiment& loaded) { return loaded.experiment->threshold; })
      .def("__repr__", [](const LoadedExperiment& loaded) {
        return "<gep._core.Experiment " + loaded.digest + ">";
      });
  module.def("load_experiment", &LoadExperiment, py::arg("settings") = std::vector<std::string>{},
             py::arg("file") = py::none(), py::arg("X") = py::none(), py::arg("y") = py::none(),
             "The experiment of `file` (none: the program's own) with each \"key=value\" of "
             "`settings` applied after it; a refusal raises ValueError naming the key.");
}

}  // namespace gep::python
