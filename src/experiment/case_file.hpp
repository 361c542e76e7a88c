#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"

namespace gep::experiment {

// A CSV's text without the UTF-8 byte-order mark that some spreadsheets write first.
std::string_view WithoutByteOrderMark(std::string_view text);

// The text without the spaces, tabs and carriage returns around it.
std::string_view Trim(std::string_view text);

// A CSV line's cells, split at every comma, each trimmed.
std::vector<std::string_view> SplitCells(std::string_view line);

// The finite number a cell holds ("+" allowed), a number too small for a
// double taken as 0 of its sign; nothing for any other text.
std::optional<double> ParseNumber(std::string_view cell);

// Why a column or a formula's variable cannot be called `name`: it is not an
// identifier ([A-Za-z_][A-Za-z0-9_]*) or it is a function's name. Nothing
// when it can.
std::optional<std::string> TerminalNameFault(std::string_view name);

// The terminals of `names`, in their order (genome::NameTerminals); the
// refusal, stated at `where` under `key`, when there are more than the
// terminal alphabet holds.
Expected<genome::NamedTerminals> TerminalsNamed(std::span<const std::string> names,
                                                const std::string& where, const std::string& key);

// How a case file is read: the key that names it, for its refusals, and the
// column of case weights, which is then no input; none when empty.
struct CaseFileColumns {
  std::string key = "cases";
  std::string weightColumn{};
};

// The fitness cases of a CSV text: a header naming the input columns and the
// target column, then one case per line; spaces around a cell and blank lines
// are ignored. The weight column, wherever it stands, is set aside first; its
// weights are finite, at least 0 and of a positive sum. A refusal is stated at
// `where` under the key (weight_column for the weights), its reason naming
// `name` (the file) and the line.
Expected<genome::CaseTable> ParseCaseText(std::string_view text, const std::string& name,
                                          const std::string& where,
                                          const CaseFileColumns& columns = {});

// The fitness cases of a CSV file, as ParseCaseText reads them.
Expected<genome::CaseTable> ReadCaseFile(const std::filesystem::path& csv, const std::string& where,
                                         const CaseFileColumns& columns = {});

// Cases a caller holds in memory rather than in a file: the input columns'
// names, their values row by row (rows x columns), a target per row and, when
// weighted, a weight per row.
struct CaseArrays {
  std::span<const std::string> names;
  std::span<const double> inputs;
  std::span<const double> targets;
  std::span<const double> weights{};  // empty: unweighted
};

// The case table of `arrays`, held to a case file's rules: names that a
// terminal can take, each once; finite numbers; weights at least 0 of a
// positive finite sum. A refusal is stated at `where` under `key`
// (weight_column for the weights), its reason naming `name` (the data).
Expected<genome::CaseTable> CasesOfArrays(const CaseArrays& arrays, const std::string& name,
                                          const std::string& where, const std::string& key);

}  // namespace gep::experiment
