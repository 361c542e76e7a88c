#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"

namespace gep::experiment {

// The terminal a column name or a formula's variable becomes: one lowercase
// letter that is not a function character. The refusal holds only the reason.
Expected<char> TerminalNamed(std::string_view name);

// The fitness cases of a CSV file: a header of one-letter input columns and a
// target column, then one case per line; spaces around a cell and blank lines
// are ignored. A refusal is stated at `where` under the key "cases", its
// reason naming the file and the line.
Expected<genome::CaseTable> ReadCaseFile(const std::filesystem::path& csv,
                                         const std::string& where);

}  // namespace gep::experiment
