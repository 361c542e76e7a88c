#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"
#include "model/model.hpp"

namespace gep::model {

// Data to predict from: its header and rows as given, and the values of the
// model's input columns at each row.
struct PredictionData {
  std::vector<std::string> lines;  // the header, then each row; no line ends
  // The model's terminals and names; an input per terminal and row, and no targets.
  genome::CaseTable inputs;
  int rowCount = 0;
};

// The input columns' names, in column order: the cases' names, or each
// terminal's letter when the columns have no names.
std::vector<std::string> ColumnNames(const genome::CaseTable& cases);

// Reads a CSV text with a header: the model's input columns are found by name
// in any order, other columns are kept as they stand. Refuses, stated at
// `name` (the file), a missing or repeated input column and a row whose cell
// in one is not a finite number (naming the line and the column).
experiment::Expected<PredictionData> ParseData(std::string_view text, const std::string& name,
                                               const Model& model);

// Data of `rowCount` rows without lines, for the model's columns: `inputs`
// holds column c at row r at c * rowCount + r, each a finite number.
PredictionData InputData(const Model& model, std::vector<double> inputs, int rowCount);

// The model's value at each row, bit for bit the value its run computed for
// the same inputs; NaN at a row where a function rejects its arguments.
std::vector<double> Predict(const Model& model, const PredictionData& data);

// The data's lines with a "prediction" column appended, and a "class" column
// (1 when the prediction reaches the threshold, else 0) for a model of
// classes; numbers in their shortest form, NaN where the formula fails.
std::string PredictionText(const Model& model, const PredictionData& data,
                           std::span<const double> predictions);

}  // namespace gep::model
