/*
 * Checks how ResolveRunParameters derives a run's sizes and operator counts from an Experiment,
 * and how CountFromRate and PairedCountFromRate turn a rate into a count. Sizes come from the head
 * length and the largest arity among the functions. Counts come from a rate times the population,
 * or times the population's codes for mutation. The maximum fitness is the selection range times
 * the case count.
 */
#include "experiment/resolve.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace gep::experiment {
namespace {

using genome::RunParameters;

// The program's own experiment resolves to the values it has always run with.
TEST(ResolveRunParametersTest, DefaultExperimentGivesTheProgramsValues) {
  const RunParameters params = ResolveRunParameters(Experiment{});
  EXPECT_EQ(params.populationSize, 30);
  EXPECT_EQ(params.generationCount, 50);
  EXPECT_EQ(params.geneCount, 3);
  EXPECT_EQ(params.headLength, 6);
  // "*+-/" takes at most two arguments, so the tail is 6 × (2 − 1) + 1 = 7, a gene is 13 long, and
  // three genes make 39.
  EXPECT_EQ(params.tailLength, 7);
  EXPECT_EQ(params.geneLength, 13);
  EXPECT_EQ(params.chromosomeLength, 39);
  EXPECT_EQ(params.fitnessCaseCount, 10);
  EXPECT_EQ(params.functionCount, 4);
  EXPECT_EQ(params.terminalCount, 1);
  EXPECT_EQ(params.linkingFunction, '+');
  EXPECT_EQ(params.selectionRange, 100.0);
  EXPECT_EQ(params.precision, 0.01);
  // 100 (the selection range) × 10 cases.
  EXPECT_EQ(params.maxFitness, 1000.0);
  EXPECT_EQ(params.roulettePoints, 300);
  EXPECT_EQ(params.mutationRate, 0.044);
  EXPECT_EQ(params.onePointRecombinationRate, 0.3);
  EXPECT_EQ(params.twoPointRecombinationRate, 0.3);
  EXPECT_EQ(params.geneRecombinationRate, 0.1);
  EXPECT_EQ(params.geneTranspositionRate, 0.1);
  EXPECT_EQ(params.isTranspositionRate, 0.1);
  EXPECT_EQ(params.risTranspositionRate, 0.1);
  EXPECT_EQ(params.isElementLengths, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(params.risElementLengths, (std::vector<int>{1, 2, 3}));
  // 0.044 × (30 chromosomes × 39 codes = 1170) = 51.48, truncated to 51.
  EXPECT_EQ(params.mutationPointCount, 51);
  EXPECT_EQ(params.onePointRecombinationCount, 8);
  EXPECT_EQ(params.twoPointRecombinationCount, 8);
  // 0.1 × 30 = 3 pairs down to 2, while gene transposition below keeps its unpaired 3.
  EXPECT_EQ(params.geneRecombinationCount, 2);
  EXPECT_EQ(params.geneTranspositionCount, 3);
  EXPECT_EQ(params.isTranspositionCount, 3);
  EXPECT_EQ(params.risTranspositionCount, 3);
}

TEST(CountFromRateTest, TruncatesAndPairsRoundDownToEven) {
  struct Case {
    double rate;
    int n;
    int count;
    int pairedCount;
  };
  // Each row is rate, n, the truncated count, and that count rounded down to even. The rows at
  // 0.29 and 0.57 expect the exact whole product even though the double product falls just short
  // of it.
  constexpr Case kCases[] = {
      {0.044, 1170, 51, 50}, {0.3, 30, 9, 8},         {0.1, 30, 3, 2},
      {0.29, 100, 29, 28},  // the double product lies just below 29
      {0.57, 100, 57, 56},  // and this one just below 57
      {0.14, 100, 14, 14},  // just above a whole number: no change
      {0.0, 30, 0, 0},       {1.0, 30, 30, 30},       {1.0, 7, 7, 6},
      {0.5, 1, 0, 0},        {0.999, 1000, 999, 998},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rate << " x " << c.n);
    EXPECT_EQ(CountFromRate(c.rate, c.n), c.count);
    EXPECT_EQ(PairedCountFromRate(c.rate, c.n), c.pairedCount);
  }
}

// Sizes follow the head and the largest arity of the functions; counts follow
// the rates over the population (and its codes, for mutation); the maximum
// fitness is the selection range times the cases.
TEST(ResolveRunParametersTest, SizesAndCountsFollowTheExperiment) {
  Experiment experiment;
  experiment.populationSize = 500;
  experiment.generations = 80;
  experiment.headLength = 10;
  experiment.genes = 5;
  experiment.functions = "QF+T";
  experiment.linkingFunction = '*';
  experiment.mutationRate = 0.05;
  experiment.onePointRate = 0.29;
  experiment.selectionRange = 50.0;
  experiment.roulettePoints = 5000;
  experiment.isLengths = {2, 5};
  experiment.cases.terminals = "xy";
  experiment.cases.inputs.assign(200, 1.0);
  experiment.cases.targets.assign(100, 2.0);
  const RunParameters params = ResolveRunParameters(experiment);
  // The largest arity here is two, so the tail is 10 + 1 = 11 and a gene is 21 long; five genes
  // make 105, and 500 chromosomes make 52500 codes.
  EXPECT_EQ(params.tailLength, 11);
  EXPECT_EQ(params.geneLength, 21);
  EXPECT_EQ(params.chromosomeLength, 105);
  EXPECT_EQ(params.populationCodeCount(), 52500);
  EXPECT_EQ(params.functionCount, 4);
  EXPECT_EQ(params.terminalCount, 2);
  EXPECT_EQ(params.symbolCount(), 6);
  // 200 inputs over two terminals make 100 cases, and 50 × 100 gives the maximum fitness of 5000.
  EXPECT_EQ(params.fitnessCaseCount, 100);
  EXPECT_EQ(params.maxFitness, 5000.0);
  EXPECT_EQ(params.linkingFunction, '*');
  EXPECT_EQ(params.generationCount, 80);
  EXPECT_EQ(params.roulettePoints, 5000);
  EXPECT_EQ(params.isElementLengths, (std::vector<int>{2, 5}));
  // 0.05 × 52500 = 2625.
  EXPECT_EQ(params.mutationPointCount, 2625);
  EXPECT_EQ(params.onePointRecombinationCount, 144);  // 0.29 * 500 = 145, paired
  // 0.3 × 500 = 150 is already even, so pairing keeps it.
  EXPECT_EQ(params.twoPointRecombinationCount, 150);
  EXPECT_EQ(params.geneRecombinationCount, 50);
  EXPECT_EQ(params.geneTranspositionCount, 50);

  experiment.functions = "QEL";  // one argument at most: a tail of one
  const RunParameters unary = ResolveRunParameters(experiment);
  EXPECT_EQ(unary.tailLength, 1);
  EXPECT_EQ(unary.geneLength, 11);
  EXPECT_EQ(unary.chromosomeLength, 55);
}

}  // namespace
}  // namespace gep::experiment
