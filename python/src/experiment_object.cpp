/*
 * Builds the Python experiment object. load_experiment first checks that X, y, names, weights and
 * test data come in allowed combinations. It then turns the numpy arrays into case tables, loads
 * the experiment file with the settings applied over it, and wraps the result with its digest and
 * record text. Each refusal on the way is raised as ValueError naming its key, and a value of the
 * wrong kind as TypeError. The Experiment class offers only read-only properties of that shared,
 * unchanging experiment.
 */
#include "experiment_object.hpp"

#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "experiment/case_file.hpp"
#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "model/predict.hpp"
#include "study/result.hpp"

namespace gep::python {

namespace py = pybind11;

namespace {

// The experiment moves into a shared const pointer, so the Python object and each search that
// copies the pointer use one unchanging experiment; digest and record are computed once, here.
LoadedExperiment Loaded(experiment::Experiment experiment) {
  auto shared = std::make_shared<const experiment::Experiment>(std::move(experiment));
  return {shared, experiment::ExperimentDigest(*shared), study::ExperimentRecordText(*shared)};
}

using Matrix = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An array of doubles of `dimensions` dimensions, converted as numpy converts.
Matrix ArrayOf(const py::object& value, std::string_view key, py::ssize_t dimensions) {
  // ensure converts lists and other arrays to C-ordered doubles and yields a null array when numpy
  // cannot convert, which becomes TypeError; a wrong number of dimensions is a refusal instead.
  Matrix array = Matrix::ensure(value);
  if (!array) ThrowTypeError(key, "an array of numbers");
  if (array.ndim() != dimensions) {
    ThrowRefusal({std::nullopt, std::string(key),
                  fmt::format("expected a {}-D array, not {}-D", dimensions, array.ndim())});
  }
  return array;
}

std::span<const double> Values(const Matrix& array) {
  // The span borrows the array's buffer, so it holds only while that Matrix lives; size counts
  // every element, rows times columns for a 2-D array, read row by row.
  return {array.data(), static_cast<std::size_t>(array.size())};
}

// The columns' names: as given, or the letters a, b, c, ... that a CSV of
// one-letter columns would have.
std::vector<std::string> ColumnNamesOf(const py::object& names, py::ssize_t columns) {
  std::vector<std::string> given;
  if (names.is_none()) {
    // Unnamed columns take one letter each, so 27 or more columns must be named; 3 columns become
    // a, b, c.
    if (columns > 26) {
      ThrowRefusal(
          {std::nullopt, "names",
           fmt::format("X has {} columns, more than the letters a to z: name them", columns)});
    }
    for (py::ssize_t column = 0; column < columns; ++column) {
      given.emplace_back(1, static_cast<char>('a' + column));
    }
    return given;
  }
  // Any iterable of strings is taken; a non-string element is a type error, and a count unlike X's
  // columns is refused.
  for (const py::handle name : names) {
    if (!py::isinstance<py::str>(name)) ThrowTypeError("names", "strings");
    given.push_back(name.cast<std::string>());
  }
  if (given.size() != static_cast<std::size_t>(columns)) {
    ThrowRefusal({std::nullopt, "names",
                  fmt::format("{} names for the {} columns of X", given.size(), columns)});
  }
  return given;
}

// The cases of X and y (and weights), under `key`.
genome::CaseTable CasesOf(const std::vector<std::string>& names, const py::object& inputs,
                          const py::object& targets, const py::object& weights,
                          std::string_view inputsKey, std::string_view targetsKey,
                          const std::string& key, const std::string& name) {
  const Matrix X = ArrayOf(inputs, inputsKey, 2);
  const Matrix y = ArrayOf(targets, targetsKey, 1);
  // For the training data the names come from X's own shape, so this check bites on X_test, which
  // must have as many columns as X; y must then match X's rows, 10 values for a (10, 3) X.
  if (X.shape(1) != static_cast<py::ssize_t>(names.size())) {
    ThrowRefusal({std::nullopt, std::string(inputsKey),
                  fmt::format("{} columns, where X has {}", X.shape(1), names.size())});
  }
  if (y.shape(0) != X.shape(0)) {
    ThrowRefusal(
        {std::nullopt, std::string(targetsKey),
         fmt::format("{} values for the {} rows of {}", y.shape(0), X.shape(0), inputsKey)});
  }
  // The weights Matrix is kept in an optional outside the call so its buffer outlives the span;
  // with no weights an empty span is passed.
  std::optional<Matrix> w;
  if (!weights.is_none()) w = ArrayOf(weights, "sample_weight", 1);
  const auto cases = experiment::CasesOfArrays(
      {names, Values(X), Values(y), w ? Values(*w) : std::span<const double>{}}, name,
      std::string(kSettingsSource), key);
  if (!cases) ThrowRefusal(cases.refusal());
  return *cases;
}

LoadedExperiment LoadExperiment(const std::vector<std::string>& settings,
                                const std::optional<std::filesystem::path>& file,
                                const py::object& X, const py::object& y, const py::object& names,
                                const py::object& sampleWeight, const py::object& XTest,
                                const py::object& yTest) {
  experiment::GivenData given{.settingsSource = std::string(kSettingsSource)};
  // X and y count as given when either is; one without the other is refused under the missing
  // one's key.
  const bool dataGiven = !X.is_none() || !y.is_none();
  if (dataGiven && (X.is_none() || y.is_none())) {
    ThrowRefusal({std::nullopt, X.is_none() ? "X" : "y", "give X and y together"});
  }
  if (!dataGiven) {
    // Without X and y, names, weights and test data have nothing to attach to, so the first of
    // them given, in this order, is refused.
    for (const auto& [key, value] : {std::pair{"names", &names},
                                     {"sample_weight", &sampleWeight},
                                     {"X_test", &XTest},
                                     {"y_test", &yTest}}) {
      if (!value->is_none()) ThrowRefusal({std::nullopt, key, "only with X and y"});
    }
  }
  if (XTest.is_none() != yTest.is_none()) {
    ThrowRefusal(
        {std::nullopt, XTest.is_none() ? "X_test" : "y_test", "give X_test and y_test together"});
  }
  if (dataGiven) {
    // ArrayOf here only supplies X's column count for the names; CasesOf converts and checks X
    // again.
    const std::vector<std::string> columns = ColumnNamesOf(names, ArrayOf(X, "X", 2).shape(1));
    given.cases = CasesOf(columns, X, y, sampleWeight, "X", "y", "cases", "data");
    // Test cases reuse the training column names and take no weights.
    if (!XTest.is_none()) {
      given.testCases =
          CasesOf(columns, XTest, yTest, py::none(), "X_test", "y_test", "test_cases", "test data");
    }
  }
  auto loaded = experiment::LoadExperiment(file, settings, given);
  if (!loaded) ThrowRefusal(loaded.refusal());
  return Loaded(std::move(*loaded));
}

}  // namespace

void DefineExperiment(py::module_& module) {
  // Each property reads the shared experiment on access; column_names is derived from its cases,
  // not stored.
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
             py::arg("names") = py::none(), py::arg("sample_weight") = py::none(),
             py::arg("X_test") = py::none(), py::arg("y_test") = py::none(),
             "The experiment of `file` (none: the program's own) with each \"key=value\" of "
             "`settings` applied after it. With X (rows = cases) and y, the cases are these data, "
             "their columns named by `names` (None: a, b, c, ...), weighed by `sample_weight`; "
             "X_test and y_test are test cases. A refusal raises ValueError naming the key.");
}

}  // namespace gep::python
