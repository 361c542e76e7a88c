/*
 * Builds a genome::CaseTable of fitness cases from CSV text or from arrays held in memory,
 * explaining any refusal as a Refusal tied to a setting's key. ParseCaseText strips a leading byte
 * order mark, cuts the text into trimmed lines and feeds them to a CaseReader. The reader's first
 * non-empty line is a header naming the inputs, then the target last, with an optional weight
 * column anywhere in it. Both sources check names with ColumnNamesFault and weights with
 * WeightSumFault, and both store inputs column by column.
 */
#include "experiment/case_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "experiment/text_file.hpp"
#include "genome/functions.hpp"

namespace gep::experiment {

namespace {

// Weight faults are keyed to this setting rather than to the columns' own key.
constexpr std::string_view kWeightKey = "weight_column";

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// '\r' counts as a blank, so a CRLF line cut at '\n' loses it. A cell of blanks only becomes
// empty.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Every comma splits, with no quoting: "a, b," gives "a", "b" and an empty cell, and an empty line
// gives one empty cell. With no comma left, substr takes the whole rest.
std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(Trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

// from_chars takes no leading '+', so one is stripped first. An empty cell is refused after the
// parse because from_chars then stops where the cell ends. A written infinity or NaN parses but
// fails isfinite.
std::optional<double> ParseNumber(std::string_view cell) {
  if (cell.starts_with('+')) cell.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (cell.empty() || end != cell.data() + cell.size()) return std::nullopt;
  // Out of range is either side: beyond the largest double, refused, or
  // below the smallest, which rounds to 0 as it does in any arithmetic.
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves value untouched on out of range, so strtod reads the text again. It gives
    // an infinity for too large, refused below, or a value no larger than the smallest normal
    // double for too small.
    value = std::strtod(std::string(cell).c_str(), nullptr);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {

std::string TooManyTerminals(std::size_t count) {
  return fmt::format("{} terminals, more than the {} there can be", count,
                     genome::kTerminalAlphabetSize);
}

// Why the input columns cannot be called `names`: too many of them, a name
// that is not a terminal's or one that comes twice. Nothing when they can.
std::optional<std::string> ColumnNamesFault(std::span<const std::string> names) {
  if (names.size() > static_cast<std::size_t>(genome::kTerminalAlphabetSize)) {
    return TooManyTerminals(names.size());
  }
  // The first fault found is returned, with columns numbered from 1. Each name is compared with
  // all earlier ones, so for x, y, x the fault is reported at the third.
  for (std::size_t column = 0; column < names.size(); ++column) {
    if (const auto fault = TerminalNameFault(names[column])) {
      return fmt::format("column {}: {}", column + 1, *fault);
    }
    const auto before = names.first(column);
    if (std::ranges::find(before, names[column]) != before.end()) {
      return fmt::format("column \"{}\" comes more than once", names[column]);
    }
  }
  return std::nullopt;
}

// Why weights cannot weigh their cases: their sum is not a positive finite
// number, so a weighted mean would be 0 / 0 or infinite.
std::optional<std::string> WeightSumFault(std::span<const double> weights) {
  // A sum of 0, as when every weight is 0, or one that overflows, as for two weights of 1e308,
  // fails. A NaN sum fails too, since it is not above 0.
  double sum = 0.0;
  for (const double weight : weights) sum += weight;
  if (sum > 0.0 && std::isfinite(sum)) return std::nullopt;
  return fmt::format("sum to {}, not a positive finite number", sum);
}

// Reads a CSV's lines into one column per terminal, one of targets and, when
// weighted, one of weights.
class CaseReader {
 public:
  CaseReader(std::string name, const std::string& where, const CaseFileColumns& layout)
      : name_(std::move(name)), where_(where), layout_(layout) {}

  // A data row must have as many cells as the header had before the weight column was taken out.
  // With header x,w,y and weight column w, the row 1,2,3 gives x 1, weight 2 and target 3.
  Verdict ReadLine(std::string_view line, std::size_t lineNumber) {
    if (line.empty()) return std::nullopt;
    if (columns_.empty()) return ReadHeader(line);
    const std::vector<std::string_view> cells = SplitCells(line);
    if (cells.size() != headerSize_) {
      return Refuse(fmt::format("{} line {}: {} cells where the header has {}", name_, lineNumber,
                                cells.size(), headerSize_));
    }
    for (std::size_t cell = 0, column = 0; cell < cells.size(); ++cell) {
      const auto value = ParseNumber(cells[cell]);
      if (!value) {
        return Refuse(fmt::format("{} line {}: \"{}\" is not a finite number", name_, lineNumber,
                                  cells[cell]));
      }
      if (cell == weightCell_) {
        if (*value < 0.0) {
          return RefuseWeights(
              fmt::format("{} line {}: weight {} is below 0", name_, lineNumber, *value));
        }
        weights_.push_back(*value);
      } else {
        columns_[column++].push_back(*value);
      }
    }
    return std::nullopt;
  }

  // Rvalue-qualified, it moves the data out. A text with only a header, or none, is refused here.
  // Inputs are laid column after column, so terminal t of case k sits at t times the case count
  // plus k.
  Expected<genome::CaseTable> Table() && {
    if (columns_.empty() || columns_.front().empty()) return Refuse(name_ + ": no rows of cases");
    if (weightCell_ != kNoCell) {
      if (const auto fault = WeightSumFault(weights_)) {
        return RefuseWeights(fmt::format("{}: the weights of column \"{}\" {}", name_,
                                         layout_.weightColumn, *fault));
      }
    }
    genome::CaseTable table;
    table.terminals = std::move(named_.terminals);
    table.names = std::move(named_.names);
    for (std::size_t t = 0; t < table.terminals.size(); ++t) {
      table.inputs.insert(table.inputs.end(), columns_[t].begin(), columns_[t].end());
    }
    table.targets = std::move(columns_.back());
    table.weights = std::move(weights_);
    return table;
  }

 private:
  static constexpr std::size_t kNoCell = std::string_view::npos;

  Refusal Refuse(std::string reason) const { return {where_, layout_.key, std::move(reason)}; }
  Refusal RefuseWeights(std::string reason) const {
    return {where_, std::string(kWeightKey), std::move(reason)};
  }

  // Finds the weight column among the header's cells and takes it out of them.
  Verdict SetWeightColumnAside(std::vector<std::string_view>& cells) {
    // The name must match exactly one trimmed cell. weightCell_ keeps its index among all the
    // header's cells, which is where the data rows, never erased, hold their weight.
    if (layout_.weightColumn.empty()) return std::nullopt;
    const auto count = std::ranges::count(cells, layout_.weightColumn);
    if (count == 0) {
      return RefuseWeights(fmt::format("{} line 1: no column \"{}\"", name_, layout_.weightColumn));
    }
    if (count > 1) {
      return RefuseWeights(fmt::format("{} line 1: column \"{}\" comes more than once", name_,
                                       layout_.weightColumn));
    }
    const auto weight = std::ranges::find(cells, layout_.weightColumn);
    weightCell_ = static_cast<std::size_t>(weight - cells.begin());
    cells.erase(weight);
    return std::nullopt;
  }

  // The header names the terminals, then the target column.
  Verdict ReadHeader(std::string_view line) {
    // headerSize_ is taken before the weight cell is erased, because data rows keep that cell.
    // Only the input names are checked; the last cell, the target's name, is not. columns_ gets
    // one column per input plus one for the target.
    std::vector<std::string_view> cells = SplitCells(line);
    headerSize_ = cells.size();
    if (Verdict refusal = SetWeightColumnAside(cells)) return refusal;
    if (cells.size() < 2)
      return Refuse(name_ + " line 1: expected input columns and a target column");
    const std::vector<std::string> names(cells.begin(), cells.end() - 1);
    if (const auto fault = ColumnNamesFault(names)) return Refuse(name_ + " line 1: " + *fault);
    named_ = *genome::NameTerminals(names);
    columns_.resize(names.size() + 1);
    return std::nullopt;
  }

  std::string name_;
  std::string where_;
  const CaseFileColumns& layout_;
  std::size_t headerSize_ = 0;
  std::size_t weightCell_ = kNoCell;
  genome::NamedTerminals named_;
  std::vector<std::vector<double>> columns_;  // the inputs' and the target's
  std::vector<double> weights_;
};

}  // namespace

std::optional<std::string> TerminalNameFault(std::string_view name) {
  if (!genome::IsIdentifier(name)) {
    return fmt::format("\"{}\" is not a name: a letter or _, then letters, digits or _", name);
  }
  if (genome::IsFunctionName(name)) return fmt::format("\"{}\" is a function's name", name);
  return std::nullopt;
}

Expected<genome::NamedTerminals> TerminalsNamed(std::span<const std::string> names,
                                                const std::string& where, const std::string& key) {
  std::optional<genome::NamedTerminals> named = genome::NameTerminals(names);
  if (!named) return Refusal{where, key, TooManyTerminals(names.size())};
  return std::move(*named);
}

// Lines are numbered from 1, blank ones included, so messages give the text's own line numbers. A
// last line without '\n' is still read, and a final '\n' adds no empty line.
Expected<genome::CaseTable> ParseCaseText(std::string_view text, const std::string& name,
                                          const std::string& where,
                                          const CaseFileColumns& columns) {
  CaseReader reader(name, where, columns);
  text = WithoutByteOrderMark(text);
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (Verdict refusal = reader.ReadLine(line, ++lineNumber)) return std::move(*refusal);
  }
  return std::move(reader).Table();
}

Expected<genome::CaseTable> ReadCaseFile(const std::filesystem::path& csv, const std::string& where,
                                         const CaseFileColumns& columns) {
  const std::string name = csv.string();
  const Expected<std::string> text =
      ReadTextFile(csv, where, columns.key, name + " cannot be read");
  if (!text) return text.refusal();
  return ParseCaseText(*text, name, where, columns);
}

}  // namespace gep::experiment

namespace gep::experiment {

// Inputs arrive row by row, at row * columns + column, and are stored column by column: for
// columns a, b given as a0, b0, a1, b1 the table holds a0, a1, b0, b1. Sizes are checked first,
// then names, finite values and weights.
Expected<genome::CaseTable> CasesOfArrays(const CaseArrays& arrays, const std::string& name,
                                          const std::string& where, const std::string& key) {
  const auto refuse = [&](std::string reason) { return Refusal{where, key, name + ": " + reason}; };
  const std::size_t columns = arrays.names.size();
  const std::size_t rows = arrays.targets.size();
  if (columns == 0) return refuse("no input columns");
  if (rows == 0) return refuse("no rows of cases");
  if (arrays.inputs.size() != rows * columns) {
    return refuse(fmt::format("{} input values for {} rows of {} columns", arrays.inputs.size(),
                              rows, columns));
  }
  if (const auto fault = ColumnNamesFault(arrays.names)) return refuse(*fault);
  for (std::size_t row = 0; row < rows; ++row) {
    // column == columns stands for the row's target, so one loop checks inputs and target alike.
    for (std::size_t column = 0; column <= columns; ++column) {
      const double value =
          column < columns ? arrays.inputs[row * columns + column] : arrays.targets[row];
      if (std::isfinite(value)) continue;
      return refuse(fmt::format(
          "row {}, {}: {} is not a finite number", row + 1,
          column < columns ? "column \"" + arrays.names[column] + '"' : std::string("the target"),
          value));
    }
  }
  // An empty weights array leaves the table unweighted. Weights that are given must number one per
  // row, each be finite and at least 0, and have a positive finite sum, as a CSV weight column
  // must.
  if (!arrays.weights.empty()) {
    const auto refuseWeights = [&](std::string reason) {
      return Refusal{where, std::string(kWeightKey), name + ": " + reason};
    };
    if (arrays.weights.size() != rows) {
      return refuseWeights(fmt::format("{} weights for {} rows", arrays.weights.size(), rows));
    }
    for (std::size_t row = 0; row < rows; ++row) {
      const double weight = arrays.weights[row];
      if (!std::isfinite(weight) || weight < 0.0) {
        return refuseWeights(
            fmt::format("row {}: weight {} is not a finite number at least 0", row + 1, weight));
      }
    }
    if (const auto fault = WeightSumFault(arrays.weights)) {
      return refuseWeights("the weights " + *fault);
    }
  }
  genome::NamedTerminals named = *genome::NameTerminals(arrays.names);
  genome::CaseTable table;
  table.terminals = std::move(named.terminals);
  table.names = std::move(named.names);
  table.inputs.reserve(rows * columns);
  for (std::size_t column = 0; column < columns; ++column) {
    for (std::size_t row = 0; row < rows; ++row) {
      table.inputs.push_back(arrays.inputs[row * columns + column]);
    }
  }
  table.targets.assign(arrays.targets.begin(), arrays.targets.end());
  table.weights.assign(arrays.weights.begin(), arrays.weights.end());
  return table;
}

}  // namespace gep::experiment
