#pragma once

#include <cassert>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "experiment/keys.hpp"
#include "genome/parameters.hpp"
#include "report/number_format.hpp"

// The report's format, for its writer and its reader alike: every label,
// literal and width rule, and the layout of the header, live here once.
namespace gep::report {

// A run's first line, and the line before its symbols.
inline constexpr std::string_view kFitnessCasesLabel = "Fitness cases: ";
inline constexpr std::string_view kSymbolSetLabel = "Function and terminal set: ";
// Line 2 of a run: "terminal a     terminal b     f(a,b)".
inline constexpr std::string_view kTerminalPiece = "terminal ";
inline constexpr std::string_view kTerminalGap = "     ";
// The line after line 2 when the columns have names, mapping each terminal to
// its name: "Names: a = temperature, b = pressure".
inline constexpr std::string_view kNamesLabel = "Names: ";
inline constexpr std::string_view kNameIs = " = ";
inline constexpr std::string_view kNameSeparator = ", ";
// After every symbol of the function and terminal set.
inline constexpr std::string_view kSymbolGap = "  ";
// A case line: each terminal's value right-aligned in kCaseFieldWidth and a
// tab, then two spaces and the target.
inline constexpr std::size_t kCaseFieldWidth = 7;
inline constexpr char kCaseFieldEnd = '\t';
inline constexpr std::string_view kTargetGap = "  ";
// Between the lengths of "Lengths of IS elements: 1, 2, 3".
inline constexpr std::string_view kLengthSeparator = ", ";
inline constexpr std::string_view kErrorTypeWord = "absolute";

inline constexpr std::string_view kGenerationLabel = "Generation N: ";
inline constexpr std::string_view kBestOfRunLabel = "Best of run: ";
// With random constants, the line after the best of run: the chromosome's
// constants, gene by gene, "Constants: 1.5, -2; 0.25, 3".
inline constexpr std::string_view kConstantsLabel = "Constants: ";
inline constexpr std::string_view kConstantSeparator = ", ";
inline constexpr std::string_view kConstantGeneSeparator = "; ";
// The best of run sets its genes apart by two spaces.
inline constexpr std::string_view kGeneGap = "  ";
// A listing row or the best of run: the symbols, "-[", the index, "] = ", the fitness.
inline constexpr std::string_view kIndexOpen = "-[";
inline constexpr std::string_view kIndexClose = "] = ";
// Written in Latin-1, as the program always has: c-cedilla, a-tilde, i-acute;
// split so that "da" is not read as part of the escape.
inline constexpr std::string_view kExtinctionLine =
    "Popula\xE7\xE3o exclu\xED"
    "da!";

// Significant digits of every number of the header (rates, cases, selection
// range, precision, maximum fitness) and of every fitness in a listing.
inline constexpr int kHeaderDigits = 6;
inline constexpr int kListingDigits = 7;

// The width of a listing's index field for `rowCount` rows: two places, or
// as many as the last index has digits.
constexpr std::size_t IndexWidth(std::size_t rowCount) {
  std::size_t digits = 1;
  for (std::size_t last = rowCount > 0 ? rowCount - 1 : 0; last >= 10; last /= 10) ++digits;
  return digits > 2 ? digits : 2;
}

// What a line of the header holds, in the order the header writes them.
enum class HeaderItem {
  kCaseTable,         // "Fitness cases: ", the terminals line, their names, a line per case
  kSymbolSet,         // "Function and terminal set: " and the symbols line
  kKey,               // a key's label from the key table and its value
  kGeneLength,        // derived from the head length and the functions
  kChromosomeLength,  // derived from the gene length and the genes
  kFitnessCaseCount,  // the cases listed above
  kErrorType,         // always kErrorTypeWord
  kMaxFitness,        // the measure's maximum: selection range x cases for the program's own
  kFitnessMeasure,    // a word of fitness, stated only for a measure other than the absolute
  kBlank,
  // Stated only with random constants, from the run's parameters:
  kConstantDomainLength,  // resolved: the tail length unless stated
  kConstantRange,         // "-10, 10"
  kConstantKind,          // a word of constant_kind
  kConstantOptimization,  // a word of constant_optimization
};

// When a header line is written: always, or only for the runs it concerns, so
// that every other run's header stays as it was.
enum class Shown {
  kAlways,
  kWithConstants,  // the run has random constants
  kWithMeasure,    // the run's fitness measure is not the absolute
  kWithClasses,    // the run's measure sorts cases into classes
};

struct HeaderLine {
  HeaderItem item;
  std::size_t keyIndex;    // a kKey line's row of experiment::kKeys
  std::string_view label;  // a derived line's words
  Shown shown = Shown::kAlways;

  // The row of a kKey line.
  constexpr const experiment::KeyRow& Key() const { return experiment::kKeys[keyIndex]; }
  // The words before the value.
  constexpr std::string_view Label() const {
    return item == HeaderItem::kKey ? Key().headerLabel : label;
  }
};

namespace detail {

inline constexpr std::size_t kKeyCount = std::size(experiment::kKeys);

// The row of `key` in experiment::kKeys; kKeyCount for a key no experiment has.
// (An index rather than FindKey's pointer: sanitizer builds do not take a
// comparison of that pointer with null as a constant expression.)
constexpr std::size_t KeyIndex(std::string_view key) {
  std::size_t index = 0;
  while (index < kKeyCount && experiment::kKeys[index].key != key) ++index;
  return index;
}

template <typename T>
constexpr HeaderLine Key(T experiment::Experiment::*member) {
  return {HeaderItem::kKey, KeyIndex(experiment::KeyOf(member)), {}};
}
constexpr HeaderLine Derived(HeaderItem item, std::string_view label) {
  return {item, kKeyCount, label};
}
constexpr HeaderLine Blank() { return {HeaderItem::kBlank, kKeyCount, {}}; }
constexpr HeaderLine WithConstants(HeaderLine line) {
  line.shown = Shown::kWithConstants;
  return line;
}
constexpr HeaderLine Only(Shown shown, HeaderLine line) {
  line.shown = shown;
  return line;
}

}  // namespace detail

// The header, line group by line group. Its writer and its reader loop over
// this table; a key of the table with header words appears here once.
inline constexpr HeaderLine kHeaderLines[] = {
    detail::Derived(HeaderItem::kCaseTable, kFitnessCasesLabel),
    detail::Blank(),
    detail::Derived(HeaderItem::kSymbolSet, kSymbolSetLabel),
    detail::Blank(),
    detail::Key(&experiment::Experiment::populationSize),
    detail::Key(&experiment::Experiment::generations),
    detail::Key(&experiment::Experiment::headLength),
    detail::WithConstants(detail::Key(&experiment::Experiment::constants)),
    detail::WithConstants(
        detail::Derived(HeaderItem::kConstantDomainLength, "Constant domain length: ")),
    detail::Derived(HeaderItem::kGeneLength, "Gene length: "),
    detail::Key(&experiment::Experiment::genes),
    detail::Key(&experiment::Experiment::linkingFunction),
    detail::Derived(HeaderItem::kChromosomeLength, "Chromosome length: "),
    detail::Blank(),
    detail::Key(&experiment::Experiment::mutationRate),
    detail::Key(&experiment::Experiment::onePointRate),
    detail::Key(&experiment::Experiment::twoPointRate),
    detail::Key(&experiment::Experiment::geneRecombinationRate),
    detail::Key(&experiment::Experiment::geneTranspositionRate),
    detail::Key(&experiment::Experiment::isRate),
    detail::Key(&experiment::Experiment::isLengths),
    detail::Key(&experiment::Experiment::risRate),
    detail::Key(&experiment::Experiment::risLengths),
    detail::Blank(),
    detail::WithConstants(detail::Derived(HeaderItem::kConstantRange, "Constant range: ")),
    detail::WithConstants(detail::Derived(HeaderItem::kConstantKind, "Constant kind: ")),
    detail::WithConstants(detail::Key(&experiment::Experiment::dcMutationRate)),
    detail::WithConstants(detail::Key(&experiment::Experiment::dcInversionRate)),
    detail::WithConstants(detail::Key(&experiment::Experiment::dcTranspositionRate)),
    detail::WithConstants(detail::Key(&experiment::Experiment::constantMutationRate)),
    detail::WithConstants(
        detail::Derived(HeaderItem::kConstantOptimization, "Constant optimization: ")),
    detail::WithConstants(detail::Key(&experiment::Experiment::optimizationIterations)),
    detail::WithConstants(detail::Key(&experiment::Experiment::optimizedPerGeneration)),
    detail::WithConstants(detail::Blank()),
    detail::Derived(HeaderItem::kFitnessCaseCount, "Number of fitness cases: "),
    detail::Derived(HeaderItem::kErrorType, "Error type: "),
    detail::Key(&experiment::Experiment::selectionRange),
    detail::Key(&experiment::Experiment::precision),
    detail::Only(Shown::kWithMeasure,
                 detail::Derived(HeaderItem::kFitnessMeasure, "Fitness measure: ")),
    detail::Only(Shown::kWithClasses, detail::Key(&experiment::Experiment::threshold)),
    detail::Derived(HeaderItem::kMaxFitness, "Maximum fitness: "),
    detail::Blank(),
};

namespace detail {

// Every key with header words is on exactly one line, and every key line
// names such a key that a run parameter resolves.
constexpr bool HeaderLinesAgreeWithKeys() {
  for (const HeaderLine& line : kHeaderLines) {
    if (line.item != HeaderItem::kKey) continue;
    if (line.keyIndex >= kKeyCount || line.Key().headerLabel.empty() ||
        line.Key().resolved.index() == 0) {
      return false;
    }
  }
  for (std::size_t index = 0; index < kKeyCount; ++index) {
    int lines = 0;
    for (const HeaderLine& line : kHeaderLines) {
      lines += line.item == HeaderItem::kKey && line.keyIndex == index ? 1 : 0;
    }
    if (lines != (experiment::kKeys[index].headerLabel.empty() ? 0 : 1)) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::HeaderLinesAgreeWithKeys(),
              "the header's lines and the key table's header words disagree");

// "f(a,b)": the target as a function of the terminals, closing line 2.
void AppendTargetFunction(std::string& line, std::string_view terminals);

// "a = temperature, b = pressure": each terminal's text and its name.
void AppendNames(std::string& line, std::string_view terminals, std::span<const std::string> names);

// The word of a choice key's row for the value it resolved to: its first
// word, or its second when `second`: "real" or "integer".
std::string_view ChoiceWord(const experiment::KeyRow& row, bool second);

// True when a run of these parameters writes `line`.
bool IsShown(const HeaderLine& line, const genome::RunParameters& params);

// The word of the key "fitness" for `measure`: "rmse".
std::string_view MeasureWord(genome::FitnessMeasure measure);

// The value of a derived line of the constants, from the run's parameters.
void AppendConstantsItem(std::string& line, HeaderItem item, const genome::RunParameters& params);

// "1, 2, 3".
void AppendLengths(std::string& line, const std::vector<int>& lengths);

// The shortest text that reads back to the same double: "0.1", "-0", "1e+300".
void AppendShortest(std::string& line, double value);

// "1.5, -2; 0.25, 3": `perGene` constants of each gene, each in the shortest
// form that reads back to the same double.
void AppendConstants(std::string& line, std::span<const double> constants, int perGene);

// Reads what AppendConstants writes, spaces anywhere ignored: the finite
// numbers of each gene, or nothing when the text is not that.
std::optional<std::vector<std::vector<double>>> ParseConstants(std::string_view text);

// The header's word for a linking function ("addition"); any character that
// does not link genes is written as addition, the program's own link.
std::string_view LinkingFunctionName(char linkingFunction);

// Appends the value that a header key's row states, taken from `holder`
// through `member`: an Experiment through KeyRow::member, or the
// RunParameters it resolved to through KeyRow::resolved.
template <typename Holder, typename MemberPointer>
void AppendKeyValue(std::string& line, experiment::Kind kind, const Holder& holder,
                    const MemberPointer& member) {
  using experiment::Kind;
  switch (kind) {
    case Kind::kCount: AppendInteger(line, holder.*std::get<int Holder::*>(member)); return;
    case Kind::kRate:
    case Kind::kNumber:
      AppendGeneral(line, holder.*std::get<double Holder::*>(member), kHeaderDigits);
      return;
    case Kind::kLengths:
      AppendLengths(line, holder.*std::get<std::vector<int> Holder::*>(member));
      return;
    case Kind::kLinkingCharacter:
      line += LinkingFunctionName(holder.*std::get<char Holder::*>(member));
      return;
    default: assert(false && "the header states no value of this kind");
  }
}

}  // namespace gep::report
