/*
 * Reads CSV data for a model, evaluates the model's chromosome on it and writes the data back with
 * the results appended. ParseData matches the header against ColumnNames, gathers each input
 * column's values and hands them to InputData as one column-major array, keeping the trimmed lines
 * for output. Predict copies the model's experiment once and swaps in block after block of rows as
 * its cases, so the chromosome is scored only on the inputs. PredictionText then pairs lines[i]
 * with predictions[i - 1], the header taking no prediction.
 */
#include "model/predict.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "experiment/case_file.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"
#include "report/format.hpp"
#include "study/score.hpp"

namespace gep::model {

namespace {

using experiment::Expected;
using experiment::Refusal;

// Rows evaluated at once: enough to keep the evaluator's per-call work small
// beside its per-row work, few enough that a failing row costs little to find.
constexpr std::size_t kBlockRows = 4096;

// Where each input column stands in the header.
Expected<std::vector<std::size_t>> FindColumns(std::span<const std::string_view> header,
                                               const std::vector<std::string>& names,
                                               const std::string& name) {
  // Positions come out in the order of `names`, not of the header, so column t of the model reads
  // cell positions[t] of each row.
  std::vector<std::size_t> positions;
  for (const std::string& column : names) {
    const auto found = std::ranges::find(header, column);
    if (found == header.end()) {
      return Refusal{name, "",
                     fmt::format("line 1: no column \"{}\", an input of the model", column)};
    }
    // Only the model's input columns must be unique; any other column may repeat without a
    // refusal.
    if (std::find(found + 1, header.end(), column) != header.end()) {
      return Refusal{name, "", fmt::format("line 1: column \"{}\" comes more than once", column)};
    }
    positions.push_back(static_cast<std::size_t>(found - header.begin()));
  }
  return positions;
}

// The input columns' values of one row, appended column by column.
experiment::Verdict ReadRow(std::string_view line, std::size_t lineNumber, std::size_t cellCount,
                            std::span<const std::size_t> positions,
                            const std::vector<std::string>& names, const std::string& name,
                            std::vector<std::vector<double>>& columns) {
  const std::vector<std::string_view> cells = experiment::SplitCells(line);
  // Every row must match the header's full width, including cells the model does not read.
  if (cells.size() != cellCount) {
    return Refusal{name, "",
                   fmt::format("line {}: {} cells where the header has {}", lineNumber,
                               cells.size(), cellCount)};
  }
  for (std::size_t t = 0; t < positions.size(); ++t) {
    const std::string_view cell = cells[positions[t]];
    const std::optional<double> value = experiment::ParseNumber(cell);
    if (!value) {
      return Refusal{name, "",
                     fmt::format("line {}, column \"{}\": \"{}\" is not a finite number",
                                 lineNumber, names[t], cell)};
    }
    // Column t gains one value per accepted row, so after the last row each column holds rowCount
    // values.
    columns[t].push_back(*value);
  }
  // No refusal: the row's values are all appended.
  return std::nullopt;
}

// The rows [first, first + count) of the data as a case table of their own.
genome::CaseTable RowsOf(const genome::CaseTable& inputs, std::size_t first, std::size_t count) {
  genome::CaseTable rows;
  rows.terminals = inputs.terminals;
  rows.names = inputs.names;
  // The inputs are column-major with one target per row, so column t begins at t * all. For
  // example, with 10000 rows, column 1 of the block starting at row 4096 begins at 14096.
  const std::size_t all = inputs.targets.size();
  for (std::size_t t = 0; t < inputs.terminals.size(); ++t) {
    const auto start = inputs.inputs.begin() + static_cast<std::ptrdiff_t>(t * all + first);
    rows.inputs.insert(rows.inputs.end(), start, start + static_cast<std::ptrdiff_t>(count));
  }
  // One zero target per row keeps the block's table the same shape as a full one.
  rows.targets.assign(count, 0.0);
  return rows;
}

// A chromosome is viable on a set of cases only when it is at every one, so a
// set that fails is halved until the rows that fail stand alone.
void PredictRows(const Model& model, experiment::Experiment& scoring,
                 const genome::CaseTable& inputs, std::size_t first, std::size_t count,
                 std::span<double> predictions) {
  // The shared scoring experiment's cases are replaced on every call, including the recursive
  // ones, so it always holds the rows being scored.
  scoring.cases = RowsOf(inputs, first, count);
  const study::ChromosomeScore score =
      study::ScoreChromosome(model.chromosome, scoring, model.constants);
  if (score.viable) {
    // A viable block fills its whole range of predictions at once.
    std::ranges::copy(score.linkedValues, predictions.begin() + static_cast<std::ptrdiff_t>(first));
    return;
  }
  // A single row that is still not viable is the failing row, and its prediction is NaN.
  if (count == 1) {
    predictions[first] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  // Each half is scored again. With one bad row in 4096, about 12 levels of halving find it, and
  // every viable half on the way is copied whole.
  const std::size_t half = count / 2;
  PredictRows(model, scoring, inputs, first, half, predictions);
  PredictRows(model, scoring, inputs, first + half, count - half, predictions);
}

// NaN is written as the text NaN, the same marker the class column uses; other values use their
// shortest form.
void AppendNumber(std::string& text, double value) {
  if (std::isnan(value)) {
    text += "NaN";
  } else {
    report::AppendShortest(text, value);
  }
}

}  // namespace

std::vector<std::string> ColumnNames(const genome::CaseTable& cases) {
  if (!cases.names.empty()) return cases.names;
  std::vector<std::string> names;
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    // Each terminal is one character of `terminals`, and its displayed letter becomes the column
    // name.
    names.push_back(genome::SymbolText(cases.terminals.substr(t, 1)));
  }
  return names;
}

Expected<PredictionData> ParseData(std::string_view text, const std::string& name,
                                   const Model& model) {
  const std::vector<std::string> names = ColumnNames(model.experiment.cases);
  PredictionData data;
  std::vector<std::size_t> positions;
  std::size_t cellCount = 0;
  std::vector<std::vector<double>> columns(names.size());
  // A byte order mark is dropped before the header is looked for.
  text = experiment::WithoutByteOrderMark(text);
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Without a final line end, find gives npos and the clamp to the text's size still reads the
    // last line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = experiment::Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // Blank lines are skipped but still counted, so row refusals name the line's real place in the
    // file.
    if (line.empty()) continue;
    // The first non-blank line is the header; every later one is a row.
    if (data.lines.empty()) {
      const std::vector<std::string_view> header = experiment::SplitCells(line);
      Expected<std::vector<std::size_t>> found = FindColumns(header, names, name);
      if (!found) return found.refusal();
      positions = std::move(*found);
      cellCount = header.size();
    } else if (auto refusal =
                   ReadRow(line, lineNumber, cellCount, positions, names, name, columns)) {
      return std::move(*refusal);
    }
    // Header and rows are kept as trimmed, to be written back unchanged by PredictionText.
    data.lines.emplace_back(line);
  }
  // An empty text, or one with only blank lines, has no header and is refused.
  if (data.lines.empty()) return Refusal{name, "", "no header: expected the model's columns"};
  // The header is not a row, so a header alone gives zero rows.
  const auto rowCount = static_cast<int>(data.lines.size() - 1);
  std::vector<double> inputs;
  // Concatenating the columns gives the layout InputData expects: column c at row r sits at c *
  // rowCount + r.
  for (const std::vector<double>& column : columns) {
    inputs.insert(inputs.end(), column.begin(), column.end());
  }
  // InputData builds a new PredictionData without lines, so the lines are moved aside and restored
  // afterwards.
  std::vector<std::string> lines = std::move(data.lines);
  data = InputData(model, std::move(inputs), rowCount);
  data.lines = std::move(lines);
  return data;
}

PredictionData InputData(const Model& model, std::vector<double> inputs, int rowCount) {
  PredictionData data;
  data.rowCount = rowCount;
  data.inputs.terminals = model.experiment.cases.terminals;
  data.inputs.names = model.experiment.cases.names;
  data.inputs.inputs = std::move(inputs);
  // One zero target per row; RowsOf reads the row count, and so the column stride, from the
  // targets' size.
  data.inputs.targets.assign(static_cast<std::size_t>(rowCount), 0.0);
  return data;
}

std::vector<double> Predict(const Model& model, const PredictionData& data) {
  const auto rows = static_cast<std::size_t>(data.rowCount);
  std::vector<double> predictions(rows, 0.0);
  // The values do not depend on the measure; the program's own needs no
  // targets of its kind.
  experiment::Experiment scoring = model.experiment;
  scoring.fitness = experiment::Experiment{}.fitness;
  scoring.weightColumn.clear();
  // Rows go in blocks of kBlockRows, the last one shorter. For example, 10000 rows give blocks at
  // 0, 4096 and 8192 of 4096, 4096 and 1808 rows. Zero rows give an empty result.
  for (std::size_t first = 0; first < rows; first += kBlockRows) {
    PredictRows(model, scoring, data.inputs, first, std::min(kBlockRows, rows - first),
                predictions);
  }
  return predictions;
}

std::string PredictionText(const Model& model, const PredictionData& data,
                           std::span<const double> predictions) {
  // Whether to add a class column follows the model's own fitness measure, not the default that
  // Predict scores with.
  const bool classes =
      genome::SortsIntoClasses(genome::FitnessMeasureNamed(model.experiment.fitness));
  std::string text;
  // Thirty-two bytes per line is only a capacity hint; the text grows as needed.
  text.reserve(data.lines.size() * 32);
  for (std::size_t line = 0; line < data.lines.size(); ++line) {
    text += data.lines[line];
    if (line == 0) {
      text += classes ? ",prediction,class\n" : ",prediction\n";
      continue;
    }
    const double prediction = predictions[line - 1];
    text += ',';
    AppendNumber(text, prediction);
    if (classes) {
      text += ',';
      // A failed prediction gets NaN in the class column as well. Otherwise the class is 1 from
      // the threshold upward.
      text += std::isnan(prediction) ? "NaN" : prediction >= model.experiment.threshold ? "1" : "0";
    }
    text += '\n';
  }
  return text;
}

}  // namespace gep::model
