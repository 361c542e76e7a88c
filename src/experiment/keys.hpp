#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "experiment/experiment.hpp"
#include "genome/parameters.hpp"

namespace gep::experiment {

// How a key's value is stated, held and written.
enum class Kind {
  kCount,             // a whole number
  kRate,              // a number from 0 to 1
  kNumber,            // a finite number
  kLengths,           // a list of whole numbers
  kFunctionString,    // function characters; --set takes them unquoted
  kLinkingCharacter,  // one function character; --set takes it unquoted
  kCaseFile,          // a CSV file's name, relative to the experiment file's folder
  kTargetFormula,     // a formula of the terminals; --set takes it unquoted
  kPoints,            // the terminals' values where the target formula is computed
  kRange,             // two finite numbers, the first below the second
  kChoice,            // one of the row's words
  kColumnName,        // the name of a column of the case file
};

// What a value must satisfy besides its kind; the experiment file's reader
// words each refusal.
enum class Check {
  kNone,
  kAtLeastOne,  // 1 to 2^31 - 1
  kZeroToOne,   // a rate
  kAboveZero,
  kNotNegative,
  kEachFunctionOnce,     // not empty, each a function of the function table, none twice
  kTwoArgumentFunction,  // one function of two arguments
  kOneToHeadLength,      // not empty, each length from 1 to head_length
  kDrawablePoints,       // 1 to 2^30 - 1; unstated, 10 x population_size
  kConstantCount,        // 0 to genome::kMostConstants
  kZeroOrMore,           // 0 to 2^31 - 1
};

// The member of Experiment a key states; none for the keys that state the
// cases, which the digest and the record cover through the terminals and cases.
using Member = std::variant<std::monostate, int Experiment::*, double Experiment::*,
                            std::string Experiment::*, char Experiment::*,
                            std::vector<int> Experiment::*, std::vector<double> Experiment::*>;

// The run parameter a key's value resolves to as it stands; none when the run
// takes it otherwise (the functions through the symbol set, the cases).
using RunMember =
    std::variant<std::monostate, int genome::RunParameters::*, double genome::RunParameters::*,
                 std::string genome::RunParameters::*, char genome::RunParameters::*,
                 std::vector<int> genome::RunParameters::*,
                 std::vector<double> genome::RunParameters::*>;

// One row per key of an experiment. Reading a file or --set, checking, the
// digest's canonical text, the JSON record and the resolution of a run's
// parameters loop over kKeys; the report header's labels are here for its
// writer and reader. Adding a key is one row plus the code that uses it. The
// defaults are Experiment's member initialisers.
struct KeyRow {
  std::string_view key;  // as a file and --set state it, and as the record names it
  Member member;
  RunMember resolved;
  Kind kind;
  Check check;
  std::string_view
      headerLabel;  // the report header's words before the value; empty when not stated
  std::string_view choices = {};  // a kChoice key's words, separated by '|'
  // Keys added after results were first stored: the digest's canonical text
  // and the JSON record name them only when they differ from the default, so
  // every experiment that does not use them keeps its digest and record.
  bool omittedAtDefault = false;
  // Keys of how a run works, not of what it finds (a memory budget): every
  // value gives the same results, so neither the digest nor the record names
  // them, and the results of runs that differ only in them go together.
  bool sameResultsForEveryValue = false;
};

inline constexpr KeyRow kKeys[] = {
    {"population_size", &Experiment::populationSize, &genome::RunParameters::populationSize,
     Kind::kCount, Check::kAtLeastOne, "Population size: "},
    {"generations", &Experiment::generations, &genome::RunParameters::generationCount, Kind::kCount,
     Check::kAtLeastOne, "Number of generations: "},
    {"head_length", &Experiment::headLength, &genome::RunParameters::headLength, Kind::kCount,
     Check::kAtLeastOne, "Head length: "},
    {"genes", &Experiment::genes, &genome::RunParameters::geneCount, Kind::kCount,
     Check::kAtLeastOne, "Number of genes: "},
    {"functions", &Experiment::functions, std::monostate{}, Kind::kFunctionString,
     Check::kEachFunctionOnce, ""},
    {"linking_function", &Experiment::linkingFunction, &genome::RunParameters::linkingFunction,
     Kind::kLinkingCharacter, Check::kTwoArgumentFunction, "Linking function: "},
    {"mutation_rate", &Experiment::mutationRate, &genome::RunParameters::mutationRate, Kind::kRate,
     Check::kZeroToOne, "Mutation rate: "},
    {"one_point_rate", &Experiment::onePointRate, &genome::RunParameters::onePointRecombinationRate,
     Kind::kRate, Check::kZeroToOne, "One-point recombination rate: "},
    {"two_point_rate", &Experiment::twoPointRate, &genome::RunParameters::twoPointRecombinationRate,
     Kind::kRate, Check::kZeroToOne, "Two-point recombination rate: "},
    {"gene_recombination_rate", &Experiment::geneRecombinationRate,
     &genome::RunParameters::geneRecombinationRate, Kind::kRate, Check::kZeroToOne,
     "Gene recombination rate: "},
    {"gene_transposition_rate", &Experiment::geneTranspositionRate,
     &genome::RunParameters::geneTranspositionRate, Kind::kRate, Check::kZeroToOne,
     "Gene transposition rate: "},
    {"is_rate", &Experiment::isRate, &genome::RunParameters::isTranspositionRate, Kind::kRate,
     Check::kZeroToOne, "IS transposition rate: "},
    {"is_lengths", &Experiment::isLengths, &genome::RunParameters::isElementLengths, Kind::kLengths,
     Check::kOneToHeadLength, "Lengths of IS elements: "},
    {"ris_rate", &Experiment::risRate, &genome::RunParameters::risTranspositionRate, Kind::kRate,
     Check::kZeroToOne, "RIS transposition rate: "},
    {"ris_lengths", &Experiment::risLengths, &genome::RunParameters::risElementLengths,
     Kind::kLengths, Check::kOneToHeadLength, "Lengths of RIS elements: "},
    {"selection_range", &Experiment::selectionRange, &genome::RunParameters::selectionRange,
     Kind::kNumber, Check::kAboveZero, "Selection range: "},
    {"precision", &Experiment::precision, &genome::RunParameters::precision, Kind::kNumber,
     Check::kNotNegative, "Precision: "},
    {"roulette_points", &Experiment::roulettePoints, &genome::RunParameters::roulettePoints,
     Kind::kCount, Check::kDrawablePoints, ""},
    {"constants",
     &Experiment::constants,
     &genome::RunParameters::constantCount,
     Kind::kCount,
     Check::kConstantCount,
     "Constants per gene: ",
     {},
     true},
    {"constant_domain_length",
     &Experiment::constantDomainLength,
     std::monostate{},
     Kind::kCount,
     Check::kAtLeastOne,
     "",
     {},
     true},
    {"constant_range",
     &Experiment::constantRange,
     std::monostate{},
     Kind::kRange,
     Check::kNone,
     "",
     {},
     true},
    {"constant_kind", &Experiment::constantKind, std::monostate{}, Kind::kChoice, Check::kNone, "",
     "real|integer", true},
    {"dc_mutation_rate",
     &Experiment::dcMutationRate,
     &genome::RunParameters::dcMutationRate,
     Kind::kRate,
     Check::kZeroToOne,
     "DC mutation rate: ",
     {},
     true},
    {"dc_inversion_rate",
     &Experiment::dcInversionRate,
     &genome::RunParameters::dcInversionRate,
     Kind::kRate,
     Check::kZeroToOne,
     "DC inversion rate: ",
     {},
     true},
    {"dc_transposition_rate",
     &Experiment::dcTranspositionRate,
     &genome::RunParameters::dcTranspositionRate,
     Kind::kRate,
     Check::kZeroToOne,
     "DC transposition rate: ",
     {},
     true},
    {"constant_mutation_rate",
     &Experiment::constantMutationRate,
     &genome::RunParameters::constantMutationRate,
     Kind::kRate,
     Check::kZeroToOne,
     "Constant mutation rate: ",
     {},
     true},
    {"constant_optimization", &Experiment::constantOptimization, std::monostate{}, Kind::kChoice,
     Check::kNone, "", "none|levenberg-marquardt", true},
    {"optimization_iterations",
     &Experiment::optimizationIterations,
     &genome::RunParameters::optimizationIterations,
     Kind::kCount,
     Check::kAtLeastOne,
     "Optimization iterations: ",
     {},
     true},
    {"optimized_per_generation",
     &Experiment::optimizedPerGeneration,
     &genome::RunParameters::optimizedPerGeneration,
     Kind::kCount,
     Check::kAtLeastOne,
     "Optimized per generation: ",
     {},
     true},
    {"fitness", &Experiment::fitness, std::monostate{}, Kind::kChoice, Check::kNone, "",
     "absolute|relative|rmse|mse|mae|r2|hits|accuracy|sensitivity|logical", true},
    {"threshold",
     &Experiment::threshold,
     &genome::RunParameters::threshold,
     Kind::kNumber,
     Check::kNone,
     "Threshold: ",
     {},
     true},
    {"test_fraction",
     &Experiment::testFraction,
     std::monostate{},
     Kind::kRate,
     Check::kZeroToOne,
     "",
     {},
     true},
    {"split_seed",
     &Experiment::splitSeed,
     std::monostate{},
     Kind::kCount,
     Check::kAtLeastOne,
     "",
     {},
     true},
    {"weight_column",
     &Experiment::weightColumn,
     std::monostate{},
     Kind::kColumnName,
     Check::kNone,
     "",
     {},
     true},
    {"cache_mib",
     &Experiment::cacheMib,
     &genome::RunParameters::cacheMib,
     Kind::kCount,
     Check::kZeroOrMore,
     "",
     {},
     true,
     true},
    {"cases", std::monostate{}, std::monostate{}, Kind::kCaseFile, Check::kNone, ""},
    {"test_cases", std::monostate{}, std::monostate{}, Kind::kCaseFile, Check::kNone, ""},
    {"target", std::monostate{}, std::monostate{}, Kind::kTargetFormula, Check::kNone, ""},
    {"points", std::monostate{}, std::monostate{}, Kind::kPoints, Check::kNone, ""},
};

// The row of `key`; nullptr for a key no experiment has.
constexpr const KeyRow* FindKey(std::string_view key) {
  for (const KeyRow& row : kKeys) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The key that states `member`, e.g. "population_size" for &Experiment::populationSize.
template <typename T>
constexpr std::string_view KeyOf(T Experiment::*member) {
  for (const KeyRow& row : kKeys) {
    // By alternative, not get_if: sanitizer builds refuse its pointer test in a constant
    // expression.
    if (std::holds_alternative<T Experiment::*>(row.member) &&
        std::get<T Experiment::*>(row.member) == member) {
      return row.key;
    }
  }
  return {};
}

// True for the keys whose value --set also takes as unquoted text.
constexpr bool TakesText(Kind kind) {
  return kind == Kind::kFunctionString || kind == Kind::kLinkingCharacter ||
         kind == Kind::kCaseFile || kind == Kind::kTargetFormula || kind == Kind::kChoice ||
         kind == Kind::kColumnName;
}

namespace detail {

// The member's type that each kind is held in: the alternative's index in Member.
constexpr std::size_t MemberIndexOf(Kind kind) {
  switch (kind) {
    case Kind::kCount: return 1;
    case Kind::kRate:
    case Kind::kNumber: return 2;
    case Kind::kFunctionString:
    case Kind::kChoice:
    case Kind::kColumnName: return 3;
    case Kind::kLinkingCharacter: return 4;
    case Kind::kLengths: return 5;
    case Kind::kRange: return 6;
    default: return 0;
  }
}

// The "fitness" row's words are the measures' names, in their order.
constexpr bool ChoicesNameTheMeasures(std::string_view choices) {
  for (const genome::FitnessMeasureName& measure : genome::kFitnessMeasures) {
    if (!choices.starts_with(measure.name)) return false;
    choices.remove_prefix(measure.name.size());
    if (!choices.empty()) {
      if (choices.front() != '|') return false;
      choices.remove_prefix(1);
    }
  }
  return choices.empty();
}

constexpr bool RowsAgree() {
  for (const KeyRow& row : kKeys) {
    if (row.member.index() != MemberIndexOf(row.kind)) return false;
    if (row.resolved.index() != 0 && row.resolved.index() != row.member.index()) return false;
    if ((row.kind == Kind::kChoice) == row.choices.empty()) return false;
    if (row.key == "fitness" && !ChoicesNameTheMeasures(row.choices)) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::RowsAgree(), "a key's member, its run parameter and its kind disagree");

}  // namespace gep::experiment
