/*
 * Appends pieces of the report's header and result lines to a caller's string: terminal lists and
 * names, lengths, constants, and the words chosen for choice keys, fitness measures and linking
 * functions. IsShown decides from the run's parameters whether a line of the header table is
 * written, and AppendConstantsItem fills the derived lines about constants. ParseConstants reads
 * back what AppendConstants writes, splitting on the first character of the same separators.
 */
#include "report/format.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "genome/functions.hpp"
#include "genome/symbol_text.hpp"

namespace gep::report {

void AppendTargetFunction(std::string& line, std::string_view terminals) {
  line += "f(";
  // Each terminal is one character of `terminals`, written through AppendSymbolText with a comma
  // between them.
  for (std::size_t t = 0; t < terminals.size(); ++t) {
    if (t > 0) line += ',';
    genome::AppendSymbolText(line, terminals.substr(t, 1));
  }
  line += ')';
}

void AppendNames(std::string& line, std::string_view terminals,
                 std::span<const std::string> names) {
  // The loop runs over the names and pairs name t with the t-th character of `terminals`.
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

void AppendShortest(std::string& line, double value) {
  std::array<char, 32> text{};
  // Without a format argument, to_chars gives the shortest text that reads back to the same
  // double, and `ptr` marks its end.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  line.append(text.data(), result.ptr);
}

std::string_view ChoiceWord(const experiment::KeyRow& row, bool second) {
  // For "real|integer", bar is 4, so the first word is "real" and the second is "integer". Without
  // a '|', bar is npos, and both halves are the whole text because npos + 1 wraps to 0.
  const std::size_t bar = row.choices.find('|');
  return second ? row.choices.substr(bar + 1) : row.choices.substr(0, bar);
}

bool IsShown(const HeaderLine& line, const genome::RunParameters& params) {
  switch (line.shown) {
    case Shown::kAlways: return true;
    case Shown::kWithConstants: return params.constantCount > 0;
    case Shown::kWithMeasure: return params.fitnessMeasure != genome::FitnessMeasure::kAbsolute;
    case Shown::kWithClasses: return genome::SortsIntoClasses(params.fitnessMeasure);
  }
  // Reached only for a value outside the enumerators, which is treated as shown.
  return true;
}

std::string_view MeasureWord(genome::FitnessMeasure measure) {
  for (const genome::FitnessMeasureName& row : genome::kFitnessMeasures) {
    if (row.measure == measure) return row.name;
  }
  // A measure with no row in the table is named by the table's first row.
  return genome::kFitnessMeasures[0].name;
}

void AppendConstantsItem(std::string& line, HeaderItem item, const genome::RunParameters& params) {
  using experiment::Experiment;
  switch (item) {
    case HeaderItem::kConstantDomainLength: AppendInteger(line, params.domainLength); return;
    case HeaderItem::kConstantRange:
      AppendGeneral(line, params.constantLow, kHeaderDigits);
      line += kLengthSeparator;
      AppendGeneral(line, params.constantHigh, kHeaderDigits);
      return;
    case HeaderItem::kConstantKind:
      // The second word is chosen when the run uses integer constants.
      line += ChoiceWord(*experiment::FindKey(experiment::KeyOf(&Experiment::constantKind)),
                         params.integerConstants);
      return;
    case HeaderItem::kConstantOptimization:
      line += ChoiceWord(*experiment::FindKey(experiment::KeyOf(&Experiment::constantOptimization)),
                         params.tuneConstants);
      return;
    default: assert(false && "not a line of the constants"); return;
  }
}

void AppendConstants(std::string& line, std::span<const double> constants, int perGene) {
  const auto count = static_cast<std::size_t>(perGene);
  for (std::size_t j = 0; j < constants.size(); ++j) {
    // With perGene 2, the values 1.5, -2, 0.25 and 3 give "1.5, -2; 0.25, 3", because j = 2 starts
    // the next gene.
    if (j > 0) line += j % count == 0 ? kConstantGeneSeparator : kConstantSeparator;
    AppendShortest(line, constants[j]);
  }
}

namespace {

// Splits at every `separator`'s first character, empty pieces included.
std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  // "a,,b" gives "a", "", "b", and an empty text gives one empty piece.
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<std::vector<std::vector<double>>> ParseConstants(std::string_view text) {
  // Spaces are removed first, because from_chars accepts no leading space and each piece must then
  // be a number alone.
  std::string compact;
  for (const char c : text) {
    if (c != ' ') compact += c;
  }
  std::vector<std::vector<double>> genes;
  for (const std::string_view gene : Pieces(compact, kConstantGeneSeparator[0])) {
    genes.emplace_back();
    for (const std::string_view number : Pieces(gene, kConstantSeparator[0])) {
      double value = 0.0;
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      // An empty piece, text left over after the number, or an infinite or NaN value rejects the
      // whole text. An empty input also fails, since it yields one empty number.
      if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
          !std::isfinite(value)) {
        return std::nullopt;
      }
      genes.back().push_back(value);
    }
  }
  return genes;
}

std::string_view LinkingFunctionName(char linkingFunction) {
  const std::string_view word = genome::LinkingWord(linkingFunction);
  // A character with no linking word gets the word of '+'.
  return word.empty() ? genome::LinkingWord('+') : word;
}

}  // namespace gep::report
