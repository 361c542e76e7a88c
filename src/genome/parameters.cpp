/*
 * Turns an experiment's settings into the RunParameters a run works from. It copies the sizes and
 * rates, derives the gene layout from the head length and the largest function arity, and converts
 * each operator rate into a per-generation count. Rates become counts by flooring with a small
 * tolerance, and the recombination counts are rounded down to an even number.
 */
#include "genome/parameters.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "genome/experiment.hpp"
#include "genome/symbol_set.hpp"

namespace gep::genome {

namespace {

// A product this close to a whole number is taken as that number: rates such
// as 0.29 are not exact in binary, and 0.29 * 100 lands just below 29.
constexpr double kWholeNumberTolerance = 1e-9;

}  // namespace

int LargestArity(std::string_view functions) {
  int largest = 1;
  for (const char function : functions) largest = std::max(largest, FunctionArity(function));
  return largest;
}

// For example, 0.29 * 100 is just below 29, and adding the tolerance makes the floor give 29
// rather than 28.
int CountFromRate(double rate, int n) {
  return static_cast<int>(std::floor(rate * n + kWholeNumberTolerance));
}

// Drops an odd remainder: a count of 7 becomes 6, and a count of 1 becomes 0.
int PairedCountFromRate(double rate, int n) {
  const int count = CountFromRate(rate, n);
  return count - count % 2;
}

RunParameters ResolveRunParameters(const Experiment& experiment) {
  assert(!experiment.functions.empty() && experiment.headLength >= 1);
  RunParameters params;
  params.populationSize = experiment.populationSize;
  params.generationCount = experiment.generations;
  params.geneCount = experiment.genes;
  params.headLength = experiment.headLength;
  // Head 6 with largest arity 2 gives tail 6 * 1 + 1 = 7, gene 13, and with 3 genes a chromosome
  // of 39.
  params.tailLength = experiment.headLength * (LargestArity(experiment.functions) - 1) + 1;
  params.geneLength = params.headLength + params.tailLength;
  params.chromosomeLength = params.geneCount * params.geneLength;
  params.fitnessCaseCount = experiment.cases.caseCount();
  params.functionCount = static_cast<int>(experiment.functions.size());
  params.terminalCount = experiment.cases.terminalCount();
  params.linkingFunction = experiment.linkingFunction;
  params.selectionRange = experiment.selectionRange;
  params.precision = experiment.precision;
  params.maxFitness = experiment.selectionRange * params.fitnessCaseCount;
  params.roulettePoints = experiment.roulettePoints;

  params.mutationRate = experiment.mutationRate;
  params.onePointRecombinationRate = experiment.onePointRate;
  params.twoPointRecombinationRate = experiment.twoPointRate;
  params.geneRecombinationRate = experiment.geneRecombinationRate;
  params.geneTranspositionRate = experiment.geneTranspositionRate;
  params.isTranspositionRate = experiment.isRate;
  params.risTranspositionRate = experiment.risRate;
  params.isElementLengths = experiment.isLengths;
  params.risElementLengths = experiment.risLengths;

  const int population = params.populationSize;
  // Mutation counts points over every code of the population, while the other operators count
  // chromosomes: 30 * 39 = 1170 codes at rate 0.044 floors to 51.
  params.mutationPointCount = CountFromRate(experiment.mutationRate, params.populationCodeCount());
  params.onePointRecombinationCount = PairedCountFromRate(experiment.onePointRate, population);
  params.twoPointRecombinationCount = PairedCountFromRate(experiment.twoPointRate, population);
  params.geneRecombinationCount = PairedCountFromRate(experiment.geneRecombinationRate, population);
  params.geneTranspositionCount = CountFromRate(experiment.geneTranspositionRate, population);
  params.isTranspositionCount = CountFromRate(experiment.isRate, population);
  params.risTranspositionCount = CountFromRate(experiment.risRate, population);
  return params;
}

}  // namespace gep::genome
