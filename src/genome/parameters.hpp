#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace gep::genome {

struct Experiment;

// Everything a run needs to know about its experiment, resolved once: the
// sizes that lay out the population, the per-generation counts that the
// operators work from, and the values the report header prints. The defaults
// are the program's own experiment.
struct RunParameters {
  int populationSize = 30;
  int generationCount = 50;
  int geneCount = 3;
  int headLength = 6;
  int tailLength = 7;
  int geneLength = 13;
  int chromosomeLength = 39;
  int fitnessCaseCount = 10;
  int functionCount = 4;
  int terminalCount = 1;
  char linkingFunction = '+';  // the two-argument function that joins the genes' values
  double selectionRange = 100.0;
  double precision = 0.01;
  double maxFitness = 1000.0;
  int roulettePoints = 300;

  double mutationRate = 0.044;
  double onePointRecombinationRate = 0.3;
  double twoPointRecombinationRate = 0.3;
  double geneRecombinationRate = 0.1;
  double geneTranspositionRate = 0.1;
  double isTranspositionRate = 0.1;
  double risTranspositionRate = 0.1;
  std::vector<int> isElementLengths = {1, 2, 3};
  std::vector<int> risElementLengths = {1, 2, 3};

  int mutationPointCount = 51;
  int onePointRecombinationCount = 8;
  int twoPointRecombinationCount = 8;
  int geneRecombinationCount = 2;
  int geneTranspositionCount = 3;
  int isTranspositionCount = 3;
  int risTranspositionCount = 3;

  // Codes in the whole population: one mutation point each.
  int populationCodeCount() const { return populationSize * chromosomeLength; }
  int symbolCount() const { return functionCount + terminalCount; }
};

// The most arguments any of `functions` takes, and at least 1: a tail of
// headLength * (that - 1) + 1 terminals lets every head close.
int LargestArity(std::string_view functions);

// trunc(rate * n), where a product within 1e-9 of a whole number counts as
// that number, so that 0.29 * 100 gives 29 although the double product is
// just below it.
int CountFromRate(double rate, int n);

// The same count rounded down to an even number, for operators that work on pairs.
int PairedCountFromRate(double rate, int n);

// The sizes and counts of `experiment`. The tail is long enough for any head
// of its functions to close: h * (largest arity - 1) + 1.
RunParameters ResolveRunParameters(const Experiment& experiment);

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
