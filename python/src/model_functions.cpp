/*
 * Parses a model file's text, then either evaluates it on a numpy matrix or writes it out in a
 * named language. Each call parses the text anew, so nothing is kept between calls. A bad text, a
 * wrong-shaped X, a non-finite value or an unknown language raises ValueError.
 */
#include "model_functions.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "errors.hpp"
#include "model/export.hpp"
#include "model/model.hpp"
#include "model/predict.hpp"

namespace gep::python {

namespace py = pybind11;

namespace {

using Matrix = py::array_t<double, py::array::c_style | py::array::forcecast>;

model::Model ModelOf(const std::string& text) {
  auto model = model::ParseModel(text, "model");
  if (!model) ThrowRefusal(model.refusal());
  return std::move(*model);
}

// The rows of `matrix` as the model's data, column by column.
model::PredictionData DataOf(const model::Model& model, const Matrix& matrix) {
  const std::vector<std::string> names = model::ColumnNames(model.experiment.cases);
  // X must have exactly the model's column count, in the order ColumnNames gives; columns are not
  // matched by name.
  if (matrix.ndim() != 2 || matrix.shape(1) != static_cast<py::ssize_t>(names.size())) {
    ThrowRefusal({std::nullopt, "X",
                  "expected a 2-D array of " + std::to_string(names.size()) +
                      " columns, the model's, in its order"});
  }
  const auto rows = matrix.shape(0);
  const auto values = matrix.unchecked<2>();
  std::vector<double> inputs;
  inputs.reserve(static_cast<std::size_t>(rows) * names.size());
  // Copies column by column, so the model receives all of the first column, then the second: 2
  // rows of columns a, b give a0, a1, b0, b1.
  for (py::ssize_t column = 0; column < matrix.shape(1); ++column) {
    for (py::ssize_t row = 0; row < rows; ++row) {
      const double value = values(row, column);
      // The first NaN or infinity in this column-major order is refused with its row and column
      // name.
      if (!std::isfinite(value)) {
        ThrowRefusal({std::nullopt, "X",
                      "row " + std::to_string(row) + ", column " +
                          names[static_cast<std::size_t>(column)] + ": not a finite number"});
      }
      inputs.push_back(value);
    }
  }
  return model::InputData(model, std::move(inputs), static_cast<int>(rows));
}

py::array_t<double> Predict(const std::string& text, const Matrix& matrix) {
  const model::Model model = ModelOf(text);
  const model::PredictionData data = DataOf(model, matrix);
  std::vector<double> predictions;
  {
    // The GIL is released only around the prediction, which touches no Python objects; parsing,
    // conversion and the result array happen while holding it.
    const py::gil_scoped_release released;
    predictions = model::Predict(model, data);
  }
  return py::array_t<double>(static_cast<py::ssize_t>(predictions.size()), predictions.data());
}

std::string Export(const std::string& text, const std::string& languageName) {
  const auto language = model::LanguageNamed(languageName);
  if (!language) {
    ThrowRefusal(
        {std::nullopt, "language", "'" + languageName + "' is not " + model::LanguageList()});
  }
  return model::ExportModel(ModelOf(text), *language);
}

}  // namespace

void DefineModelFunctions(py::module_& module) {
  module.def("predict", &Predict, py::arg("model"), py::arg("X"),
             "The model's value at each row of X (columns in the model's order), bit for bit as "
             "predict computes it; NaN where the formula rejects the row.");
  module.def("export", &Export, py::arg("model"), py::arg("language"),
             "The model as code or a formula in `language`, as export --to writes it.");
}

}  // namespace gep::python
