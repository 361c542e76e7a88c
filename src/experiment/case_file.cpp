#include "experiment/case_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "experiment/text_file.hpp"
#include "genome/functions.hpp"

namespace gep::experiment {

namespace {

constexpr std::string_view kKey = "cases";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(Trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

std::optional<double> ParseNumber(std::string_view cell) {
  if (cell.starts_with('+')) cell.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Reads a CSV's lines into one column per terminal and one of targets.
class CaseReader {
 public:
  CaseReader(std::string name, const std::string& where) : name_(std::move(name)), where_(where) {}

  Verdict ReadLine(std::string_view line, std::size_t lineNumber) {
    if (line.empty()) return std::nullopt;
    if (columns_.empty()) return ReadHeader(line);
    const std::vector<std::string_view> cells = SplitCells(line);
    if (cells.size() != columns_.size()) {
      return Refuse(fmt::format("{} line {}: {} cells where the header has {}", name_, lineNumber,
                                cells.size(), columns_.size()));
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const auto value = ParseNumber(cells[column]);
      if (!value) {
        return Refuse(fmt::format("{} line {}: \"{}\" is not a finite number", name_, lineNumber,
                                  cells[column]));
      }
      columns_[column].push_back(*value);
    }
    return std::nullopt;
  }

  Expected<genome::CaseTable> Table() && {
    if (columns_.empty() || columns_.front().empty()) return Refuse(name_ + ": no rows of cases");
    genome::CaseTable table;
    table.terminals = std::move(terminals_);
    for (std::size_t t = 0; t < table.terminals.size(); ++t) {
      table.inputs.insert(table.inputs.end(), columns_[t].begin(), columns_[t].end());
    }
    table.targets = std::move(columns_.back());
    return table;
  }

 private:
  Refusal Refuse(std::string reason) const {
    return {where_, std::string(kKey), std::move(reason)};
  }

  // The header names the terminals, then the target column.
  Verdict ReadHeader(std::string_view line) {
    const std::vector<std::string_view> cells = SplitCells(line);
    if (cells.size() < 2)
      return Refuse(name_ + " line 1: expected input columns and a target column");
    for (std::size_t column = 0; column + 1 < cells.size(); ++column) {
      const Expected<char> terminal = TerminalNamed(cells[column]);
      if (!terminal) {
        return Refuse(
            fmt::format("{} line 1: column {}: {}", name_, column + 1, terminal.refusal().reason));
      }
      if (terminals_.find(*terminal) != std::string::npos) {
        return Refuse(
            fmt::format("{} line 1: column \"{}\" comes more than once", name_, cells[column]));
      }
      terminals_ += *terminal;
    }
    columns_.resize(terminals_.size() + 1);
    return std::nullopt;
  }

  std::string name_;
  std::string where_;
  std::string terminals_;
  std::vector<std::vector<double>> columns_;
};

}  // namespace

Expected<char> TerminalNamed(std::string_view name) {
  if (name.size() == 1 && genome::FindFunction(name[0]) != nullptr) {
    return Refusal{std::nullopt, "", fmt::format("\"{}\" is a function character", name)};
  }
  if (name.size() != 1 || name[0] < 'a' || name[0] > 'z') {
    return Refusal{std::nullopt, "", fmt::format("\"{}\" is not one lowercase letter", name)};
  }
  return name[0];
}

Expected<genome::CaseTable> ReadCaseFile(const std::filesystem::path& csv,
                                         const std::string& where) {
  const std::string name = csv.string();
  const Expected<std::string> text =
      ReadTextFile(csv, where, std::string(kKey), name + " cannot be read");
  if (!text) return text.refusal();
  CaseReader reader(name, where);
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text->size();) {
    const std::size_t end = std::min(text->find('\n', start), text->size());
    const std::string_view line = Trim(std::string_view(*text).substr(start, end - start));
    start = end + 1;
    if (Verdict refusal = reader.ReadLine(line, ++lineNumber)) return std::move(*refusal);
  }
  return std::move(reader).Table();
}

}  // namespace gep::experiment
