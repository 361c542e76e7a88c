#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace gep::genome {

// What a run's fitness measures; the key "fitness" names them.
enum class FitnessMeasure {
  kAbsolute,     // selection range minus each case's distance, the program's own
  kRelative,     // the same with the distance in percent of the target
  kRmse,         // 1000 / (1 + root mean squared error)
  kMse,          // 1000 / (1 + mean squared error)
  kMae,          // 1000 / (1 + mean absolute error)
  kR2,           // 1000 R^2, 0 below R^2 = 0
  kHits,         // cases within the precision
  kAccuracy,     // cases of the right class, class 1 from the threshold up
  kSensitivity,  // 1000 sensitivity x specificity
  kLogical,      // cases right, of Boolean targets
};

// Each measure by the word the key "fitness" takes; the program's own first.
struct FitnessMeasureName {
  FitnessMeasure measure;
  std::string_view name;
};
inline constexpr FitnessMeasureName kFitnessMeasures[] = {
    {FitnessMeasure::kAbsolute, "absolute"},
    {FitnessMeasure::kRelative, "relative"},
    {FitnessMeasure::kRmse, "rmse"},
    {FitnessMeasure::kMse, "mse"},
    {FitnessMeasure::kMae, "mae"},
    {FitnessMeasure::kR2, "r2"},
    {FitnessMeasure::kHits, "hits"},
    {FitnessMeasure::kAccuracy, "accuracy"},
    {FitnessMeasure::kSensitivity, "sensitivity"},
    {FitnessMeasure::kLogical, "logical"},
};

// The measure named `name`; the program's own for a word that names none.
constexpr FitnessMeasure FitnessMeasureNamed(std::string_view name) {
  for (const FitnessMeasureName& row : kFitnessMeasures) {
    if (row.name == name) return row.measure;
  }
  return FitnessMeasure::kAbsolute;
}

// True for the measures that sort cases into classes 0 and 1.
constexpr bool SortsIntoClasses(FitnessMeasure measure) {
  return measure == FitnessMeasure::kAccuracy || measure == FitnessMeasure::kSensitivity ||
         measure == FitnessMeasure::kLogical;
}

// True for the measures that weigh each case by its weight when the cases carry weights.
constexpr bool TakesWeights(FitnessMeasure measure) {
  return measure == FitnessMeasure::kRmse || measure == FitnessMeasure::kMse ||
         measure == FitnessMeasure::kMae || measure == FitnessMeasure::kR2;
}

// Everything a run needs to know about its experiment, resolved once: the
// sizes that lay out the population, the per-generation counts that the
// operators work from, and the values the report header prints. It has no
// values of its own: one is made by resolving an experiment
// (experiment::ResolveRunParameters).
struct RunParameters {
  int populationSize;
  int generationCount;
  int geneCount;
  int headLength;
  int tailLength;
  int geneLength;  // head, tail and domain
  int chromosomeLength;
  int fitnessCaseCount;
  int functionCount;
  int terminalCount;
  char linkingFunction;  // the two-argument function that joins the genes' values
  double selectionRange;
  double precision;
  double maxFitness;
  int roulettePoints;
  FitnessMeasure fitnessMeasure;
  double threshold;  // classes: an output at or above it is class 1

  double mutationRate;
  double onePointRecombinationRate;
  double twoPointRecombinationRate;
  double geneRecombinationRate;
  double geneTranspositionRate;
  double isTranspositionRate;
  double risTranspositionRate;
  std::vector<int> isElementLengths;
  std::vector<int> risElementLengths;

  // Random constants; every count is 0 and the domain empty without them.
  int constantCount;  // constants per gene
  int domainLength;   // positions of a gene's domain, after its tail
  double constantLow;
  double constantHigh;
  bool integerConstants;
  double dcMutationRate;
  double dcInversionRate;
  double dcTranspositionRate;
  double constantMutationRate;
  bool tuneConstants;  // Levenberg-Marquardt on the best chromosomes
  int optimizationIterations;
  int optimizedPerGeneration;
  int cacheMib;  // the gene-value cache's budget in MiB; 0: none

  int mutationPointCount;
  int onePointRecombinationCount;
  int twoPointRecombinationCount;
  int geneRecombinationCount;
  int geneTranspositionCount;
  int isTranspositionCount;
  int risTranspositionCount;
  int dcMutationCount;        // domain positions that take another index
  int dcInversionCount;       // chromosomes with one domain stretch reversed
  int dcTranspositionCount;   // chromosomes with one domain stretch copied
  int constantMutationCount;  // constants replaced by a new draw

  // The positions of a gene before its domain: the ones the symbol operators work on.
  int expressedLength() const { return headLength + tailLength; }

  // Codes in the whole population: one mutation point each.
  int populationCodeCount() const { return populationSize * chromosomeLength; }
  int symbolCount() const { return functionCount + terminalCount; }
};

// The sizes of the program's own experiment, for the code that still lays out
// fixed arrays with them (expression evaluation and the readers of the
// program's reports). Nothing in a run's own steps reads them.
inline constexpr int kPopulationSize = 30;
inline constexpr int kGeneCount = 3;
inline constexpr int kHeadLength = 6;
inline constexpr int kTailLength = 7;
inline constexpr int kGeneLength = 13;
inline constexpr int kChromosomeLength = 39;
inline constexpr int kPopulationCodeCount = kPopulationSize * kChromosomeLength;
inline constexpr int kGenerationCount = 50;
inline constexpr int kFitnessCaseCount = 10;
inline constexpr auto kRowLength = static_cast<std::size_t>(kChromosomeLength);
inline constexpr auto kPopulationCodes = static_cast<std::size_t>(kPopulationCodeCount);

static_assert(kGeneLength == kHeadLength + kTailLength);
static_assert(kChromosomeLength == kGeneCount * kGeneLength);

}  // namespace gep::genome
