#include "report/format.hpp"

#include "genome/functions.hpp"
#include "genome/symbol_text.hpp"

namespace gep::report {

void AppendTargetFunction(std::string& line, std::string_view terminals) {
  line += "f(";
  for (std::size_t t = 0; t < terminals.size(); ++t) {
    if (t > 0) line += ',';
    genome::AppendSymbolText(line, terminals.substr(t, 1));
  }
  line += ')';
}

void AppendNames(std::string& line, std::string_view terminals,
                 std::span<const std::string> names) {
  for (std::size_t t = 0; t < names.size(); ++t) {
    if (t > 0) line += kNameSeparator;
    genome::AppendSymbolText(line, terminals.substr(t, 1));
    line += kNameIs;
    line += names[t];
  }
}

void AppendLengths(std::string& line, const std::vector<int>& lengths) {
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (i > 0) line += kLengthSeparator;
    AppendInteger(line, lengths[i]);
  }
}

std::string_view LinkingFunctionName(char linkingFunction) {
  const std::string_view word = genome::LinkingWord(linkingFunction);
  return word.empty() ? genome::LinkingWord('+') : word;
}

}  // namespace gep::report
