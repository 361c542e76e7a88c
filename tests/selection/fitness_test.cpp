/*
 * Tests how a population's fitness is scored. Each case adds the selection range less the output's
 * distance from its target, clamped at zero, or the full range when the distance is within the
 * precision. ComputeFitness then links each chromosome's genes case by case, gives zero to marked
 * or rejected chromosomes, picks the best with ties to the higher index, and derives the average
 * and viabilities. The ComputeFitnessTest fixture moves its evaluation into ComputeFitness on
 * every call, so a test that computes again must first rebuild evaluation_. Further tests check
 * scores against a reported generation, against a reference bit for bit, and across evaluation
 * block sizes.
 */
#include "selection/fitness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/initial_population.hpp"
#include "random/generator.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/evaluations.hpp"
#include "support/reference_fitness.hpp"

namespace gep::selection {
namespace {

using expression::kNonViable;
using test_support::GeneValue;
using test_support::HitEveryCase;
using test_support::kCaseCount;
using test_support::kChromosomeCount;
using test_support::ScoreWholePoints;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The double nearest 1/30, written out so the tests multiply by the same value ComputeFitness uses
// for a population of 30.
constexpr double kOneThirtieth = 0.03333333333333333;

// Ten cases whose targets are all 0, so that an output is its own distance.
genome::CaseTable ZeroTargets() {
  genome::CaseTable cases;
  cases.terminals = "a";
  // Inputs are never read here: tests write gene values straight into the evaluation.
  cases.inputs.assign(kCaseCount, 1.0);
  cases.targets.assign(kCaseCount, 0.0);
  return cases;
}

double Score(std::span<const double> outputs, const genome::CaseTable& cases) {
  // The 100.0 and 0.01 act as the selection range and the hit precision, as the table below shows.
  return detail::ScoreChromosome(outputs, cases.targets, 100.0, 0.01);
}

// Case 3 carries the probe, every other case hits its target exactly.
TEST(ScoreChromosomeTest, EachCaseAddsHundredLessItsDistance) {
  // The smallest double above 0.01, so the distance just misses the precision and is subtracted in
  // full.
  const double justAboveHit = std::nextafter(0.01, 1.0);
  struct Case {
    const char* name;
    double output;
    double contribution;
  };
  const Case kTable[] = {
      {"exact", 0.0, 100.0},
      {"distance exactly 0.01 is a hit", 0.01, 100.0},
      {"below the target by 0.01", -0.01, 100.0},
      {"just above 0.01", justAboveHit, 100.0 - justAboveHit},
      {"half a unit", 0.5, 99.5},
      {"below the target", -37.25, 62.75},
      {"distance exactly 100", 100.0, 0.0},
      {"100 below", -100.0, 0.0},
      {"just above 100", std::nextafter(100.0, 200.0), 0.0},
      {"far off", 1e300, 0.0},
      {"negative infinity", -kInf, 0.0},
  };
  const genome::CaseTable cases = ZeroTargets();
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.name);
    std::array<double, kCaseCount> outputs{};
    outputs[3] = c.output;
    // The nine untouched outputs are 0 against zero targets, so each is a hit worth 100. For
    // example, -37.25 is 37.25 away, so the total is 900 + 62.75 = 962.75.
    EXPECT_DOUBLE_EQ(Score(outputs, cases), 900.0 + c.contribution);
  }
}

TEST(ScoreChromosomeTest, HittingEveryCaseScoresExactlyMaximum) {
  const genome::CaseTable cases = genome::DefaultCaseTable();
  std::array<double, kCaseCount> outputs{};
  // 0.0099 is within the precision, so each case adds exactly 100 rather than 100 - 0.0099, and
  // ten cases give exactly 1000.
  for (std::size_t k = 0; k < kCaseCount; ++k) outputs[k] = cases.targets[k] + 0.0099;
  EXPECT_EQ(Score(outputs, cases), 1000.0);
  for (std::size_t k = 0; k < kCaseCount; ++k) outputs[k] = cases.targets[k];
  EXPECT_EQ(Score(outputs, cases), 1000.0);
}

// A distance that is not a number is not greater than the precision, so the
// case counts as a hit.
TEST(ScoreChromosomeTest, DistanceNotANumberCountsAsHit) {
  std::array<double, kCaseCount> outputs{};
  outputs[6] = kNaN;
  // Every comparison with NaN is false, so the distance never counts as greater than the
  // precision.
  EXPECT_EQ(Score(outputs, ZeroTargets()), 1000.0);
}

class ComputeFitnessTest : public testing::Test {
 protected:
  // Each call uses a fresh heap and consumes evaluation_ by move.
  FitnessResult Compute() {
    genome::HeapAllocation heap;
    return ComputeFitness(heap, std::move(evaluation_), cases_, params_,
                          genome::ComputeOverflowLimit());
  }
  void MarkAllNonViable() {
    for (std::size_t i = 0; i < kChromosomeCount; ++i) evaluation_.marks[i] = kNonViable;
  }

  const genome::CaseTable cases_ = genome::DefaultCaseTable();
  genome::RunParameters params_ = test_support::DefaultParameters();
  expression::Evaluation evaluation_ = test_support::MakeEvaluation();
};

TEST_F(ComputeFitnessTest, LinksGenesByAdditionAndScoresEveryChromosome) {
  // Chromosome 4 hits every case. Chromosome 8 reaches each target only through addition: 1 + (t -
  // 3) + 2 = t. Chromosome 13 is set to score exactly 42.
  HitEveryCase(evaluation_, cases_, 4);
  // The target split over the three genes.
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    GeneValue(evaluation_, 8, 0, k) = 1.0;
    GeneValue(evaluation_, 8, 1, k) = cases_.targets[k] - 3.0;
    GeneValue(evaluation_, 8, 2, k) = 2.0;
  }
  ScoreWholePoints(evaluation_, cases_, 13, 42);
  const FitnessResult result = Compute();
  ASSERT_EQ(result.fitnesses.size(), kChromosomeCount);
  ASSERT_EQ(result.viability.size(), kChromosomeCount);
  EXPECT_EQ(result.fitnesses[4], 1000.0);
  EXPECT_EQ(result.fitnesses[8], 1000.0);
  EXPECT_EQ(result.fitnesses[13], 42.0);
  // Every gene 0.0: a linked output of 0 against each target.
  EXPECT_NEAR(result.fitnesses[0],
              (100.0 - 59.6034) + (100.0 - 7.68979) + (100.0 - 12.9425) + (100.0 - 18.0611), 1e-3);
  // Chromosomes 0 and 29 keep the values MakeEvaluation gives them, so they must score alike.
  EXPECT_EQ(result.fitnesses[0], result.fitnesses[29]);
}

TEST_F(ComputeFitnessTest, TiesGoToTheHigherIndex) {
  struct Case {
    std::vector<std::size_t> perfect;
    int bestIndex;
  };
  // Each row lists the perfect chromosomes and the index that must win. With several scoring 1000,
  // the highest index wins whatever order they were set in.
  const Case kTable[] = {{{3, 17}, 17}, {{17, 3}, 17}, {{0, 29}, 29}, {{0}, 0}, {{5, 6, 7}, 7}};
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.bestIndex);
    // The evaluation was moved away by the last Compute, so it is rebuilt before each row.
    evaluation_ = test_support::MakeEvaluation();
    for (const std::size_t i : c.perfect) HitEveryCase(evaluation_, cases_, i);
    const FitnessResult result = Compute();
    EXPECT_EQ(result.bestIndex, c.bestIndex);
    EXPECT_EQ(result.bestFitness, 1000.0);
  }
}

TEST_F(ComputeFitnessTest, NonViableChromosomeScoresZeroWhateverItsValues) {
  HitEveryCase(evaluation_, cases_, 7);
  HitEveryCase(evaluation_, cases_, 9);
  // The mark outweighs values that would otherwise score 1000.
  evaluation_.marks[9] = kNonViable;
  const FitnessResult result = Compute();
  EXPECT_EQ(result.fitnesses[7], 1000.0);
  EXPECT_EQ(result.fitnesses[9], 0.0);
  EXPECT_EQ(result.bestIndex, 7);
}

TEST_F(ComputeFitnessTest, AllNonViableGivesZeroesAndLastIndex) {
  HitEveryCase(evaluation_, cases_, 12);
  MarkAllNonViable();
  const FitnessResult result = Compute();
  for (std::size_t i = 0; i < kChromosomeCount; ++i) EXPECT_EQ(result.fitnesses[i], 0.0) << i;
  // All thirty scores tie at 0, so the tie rule picks the last index.
  EXPECT_EQ(result.bestIndex, 29);
  EXPECT_EQ(result.bestFitness, 0.0);
  EXPECT_EQ(result.averageFitness, 0.0);
}

// The average is the sum times the double nearest 1/30, which for a sum of 23
// differs from 23 / 30 in the last bit.
TEST_F(ComputeFitnessTest, AverageIsSumTimesOneThirtieth) {
  ASSERT_NE(23.0 * kOneThirtieth, 23.0 / 30.0);
  // All thirty are zeroed first, so the sum is exactly 20 + 3 = 23.
  for (std::size_t i = 0; i < kChromosomeCount; ++i) ScoreWholePoints(evaluation_, cases_, i, 0);
  ScoreWholePoints(evaluation_, cases_, 2, 20);
  ScoreWholePoints(evaluation_, cases_, 11, 3);
  const FitnessResult result = Compute();
  ASSERT_EQ(result.fitnesses[2], 20.0);
  ASSERT_EQ(result.fitnesses[11], 3.0);
  EXPECT_EQ(result.averageFitness, 23.0 * kOneThirtieth);
  EXPECT_EQ(result.bestIndex, 2);
  EXPECT_EQ(result.bestFitness, 20.0);
  for (std::size_t i = 0; i < kChromosomeCount; ++i) {
    // A fitness of 0 gives a viability of 0.
    EXPECT_EQ(result.viability[i], result.fitnesses[i] / result.averageFitness) << i;
  }
  // 20 / avg + 3 / avg, added from 0.0 in index order: not quite 30.
  EXPECT_EQ(result.viabilitySum, 30.000000000000004);
}

TEST_F(ComputeFitnessTest, ViabilitySumIsTheComputedSum) {
  HitEveryCase(evaluation_, cases_, 0);
  for (std::size_t i = 1; i < kChromosomeCount; ++i) evaluation_.marks[i] = kNonViable;
  const FitnessResult result = Compute();
  // Only chromosome 0 scores, so the average is 1000 times kOneThirtieth.
  EXPECT_EQ(result.averageFitness, 1000.0 * kOneThirtieth);
  EXPECT_EQ(result.viability[0], 1000.0 / (1000.0 * kOneThirtieth));
  EXPECT_EQ(result.viability[1], 0.0);
  // The sum is viability[0] alone. Rounding leaves it just under 30, and it must be kept as
  // computed rather than set to the population size.
  EXPECT_EQ(result.viabilitySum, 29.999999999999996);
}

// Case 4 of a chromosome that hits every other case: a linked output that
// reaches +infinity or NaN makes it non-viable (fitness 0), -infinity only
// costs that case.
TEST_F(ComputeFitnessTest, LinkingRejectsPositiveInfinityAndNaN) {
  struct Case {
    const char* name;
    double gene0, gene1, gene2;
    double fitness;
  };
  const double target = cases_.targets[4];
  // Linking adds left to right. 1e308 + 1e308 already overflows to +infinity before -1e308 is
  // added, and +infinity plus -infinity is NaN. On the negative side the sum stays at -infinity,
  // so only case 4 scores 0 and the total is 900.
  const Case kTable[] = {
      {"genes add up to the target", target - 2.0, 1.5, 0.5, 1000.0},
      {"gene 0 is +inf", kInf, 0.0, 0.0, 0.0},
      {"gene 2 is +inf", 0.0, 0.0, kInf, 0.0},
      {"finite genes overflow", 1e308, 1e308, -1e308, 0.0},
      {"+inf then -inf", kInf, -kInf, 0.0, 0.0},
      {"-inf then +inf", -kInf, kInf, 0.0, 0.0},
      {"gene 1 is NaN", 0.0, kNaN, 0.0, 0.0},
      {"gene 0 is -inf", -kInf, 0.0, 0.0, 900.0},
      {"finite genes underflow to -inf", -1e308, -1e308, 1e308, 900.0},
  };
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.name);
    evaluation_ = test_support::MakeEvaluation();
    HitEveryCase(evaluation_, cases_, 21);
    GeneValue(evaluation_, 21, 0, 4) = c.gene0;
    GeneValue(evaluation_, 21, 1, 4) = c.gene1;
    GeneValue(evaluation_, 21, 2, 4) = c.gene2;
    const FitnessResult result = Compute();
    EXPECT_EQ(result.fitnesses[21], c.fitness);
    // Chromosomes 20 and 22 both keep their default values, so they must still score alike.
    EXPECT_EQ(result.fitnesses[20], result.fitnesses[22]);  // the neighbours are untouched
  }
}

// Any linking function but '+' folds the genes in order, f(f(g0, g1), g2),
// with its own domain rules. Genes 2, 3 and 4 at every case against zero
// targets, with a selection range of 10000: each case adds 10000 - |output|.
TEST_F(ComputeFitnessTest, OtherLinkingFunctionsFoldTheGenesInOrder) {
  struct Case {
    char linkingFunction;
    double gene0;
    double output;  // NaN: linking rejects the chromosome
  };
  // Traces with genes g0, 3 and 4. '-' gives (2 - 3) - 4 = -5. '%' gives 2 % 3 = 2, then 2 % 4 =
  // 2. 'P' gives (2^3)^4 = 4096. With -8, 'P' gives (-512)^4 = 68719476736.
  const Case kTable[] = {
      {'+', 2.0, 9.0},
      {'-', 2.0, -5.0},
      {'*', 2.0, 24.0},
      {'/', 2.0, 2.0 / 3.0 / 4.0},
      {'%', 2.0, 2.0},
      {'P', 2.0, 4096.0},
      {'%', 7.5, kNaN},  // a remainder of a fraction
      {'/', 1e308, 1e308 / 3.0 / 4.0},
      {'*', 1e308, kNaN},          // overflow to +infinity
      {'P', -8.0, 68719476736.0},  // (-8^3)^4
  };
  // A range of 10000 keeps outputs such as 4096 inside it, so they still add 10000 - |output| per
  // case.
  params_.selectionRange = 10000.0;
  for (const Case& c : kTable) {
    SCOPED_TRACE(testing::Message() << c.linkingFunction << " from " << c.gene0);
    params_.linkingFunction = c.linkingFunction;
    evaluation_ = test_support::MakeEvaluation();
    for (std::size_t k = 0; k < kCaseCount; ++k) {
      GeneValue(evaluation_, 6, 0, k) = c.gene0;
      GeneValue(evaluation_, 6, 1, k) = 3.0;
      GeneValue(evaluation_, 6, 2, k) = 4.0;
    }
    genome::HeapAllocation heap;
    const FitnessResult result = ComputeFitness(heap, std::move(evaluation_), ZeroTargets(),
                                                params_, genome::ComputeOverflowLimit());
    double expected = 0.0;
    // A NaN row skips the loop, so the expected fitness stays 0. The '-' row expects 10 x (10000 -
    // 5) = 99950.
    for (std::size_t k = 0; k < kCaseCount && !std::isnan(c.output); ++k) {
      expected += 10000.0 - std::min(std::fabs(c.output), 10000.0);
    }
    EXPECT_EQ(result.fitnesses[6], expected);
  }
}

TEST_F(ComputeFitnessTest, CreatesItsBuffersInOrder) {
  // RecordingAllocation keeps the name of each buffer in the order it is created.
  test_support::RecordingAllocation recording;
  const FitnessResult result = ComputeFitness(recording, std::move(evaluation_), cases_, params_,
                                              genome::ComputeOverflowLimit());
  EXPECT_EQ(recording.names,
            (std::vector<std::string>{"pArrayFitnesses", "pResultadosMultigene", "pViability"}));
}

// The fitness as a generation listing prints it: %g with 7 significant digits.
std::string SevenDigits(double value) {
  // 32 bytes hold any %.7g rendering of a double, sign and exponent included.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// Generation 0 of the seed-1 report, from translation to fitness.
TEST(FitnessPipelineTest, SeedOnePopulationScoresAsReported) {
  // One printed fitness per chromosome, in index order. The zeroes are chromosomes the pipeline
  // rejects.
  constexpr const char* kReportedFitnesses[] = {
      "0",        "312.5882", "330.8752", "0",        "294.5025", "193.6242",
      "318.1442", "322.8752", "297.7032", "384.0294", "313.0304", "343.0904",
      "0",        "0",        "370.9448", "333.0506", "0",        "409.5758",
      "300.0538", "0",        "300.6888", "309.6456", "350.335",  "0",
      "303.3527", "310.1231", "277.2729", "325.6448", "345.3411", "288.4062"};
  test_support::LiteralPopulation population;
  for (std::size_t i = 0; i < kChromosomeCount; ++i) {
    population.Set(i, test_support::kSeedOnePopulation[i]);
  }
  genome::HeapAllocation heap;
  expression::GeneKeys geneKeys;
  expression::GeneValueCache cache;
  // geneKeys is filled by translation and read by evaluation, so one instance must pass through
  // both steps. The overflow limit is computed once and given to evaluation and scoring alike.
  auto values = expression::TranslateToParseTree(heap, population.symbols,
                                                 test_support::DefaultParameters(), geneKeys);
  const double overflowLimit = genome::ComputeOverflowLimit();
  const genome::CaseTable cases = genome::DefaultCaseTable();
  auto evaluation = expression::EvaluateParseTrees(heap, std::move(values), geneKeys, cases,
                                                   overflowLimit, cache);
  const FitnessResult result = ComputeFitness(heap, std::move(evaluation), cases,
                                              test_support::DefaultParameters(), overflowLimit);
  for (std::size_t i = 0; i < kChromosomeCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SevenDigits(result.fitnesses[i]), kReportedFitnesses[i]);
  }
  // Chromosome 17 holds the highest printed fitness, "409.5758".
  EXPECT_EQ(result.bestIndex, 17);
  EXPECT_EQ(SevenDigits(result.bestFitness), "409.5758");
}

// A gene value for the differential test: near the target, on either side of
// the precision and the selection range, or one of the values linking must
// reject or pass.
double DrawGeneValue(random::RandomSource& rng, double target, double range, double precision) {
  constexpr double kSpecial[] = {kInf, -kInf, kNaN, -0.0, 0.0, 1e308, -1e308, 5e-324, 2.0, 3.0};
  const double offsets[] = {0.0,
                            precision,
                            -precision,
                            std::nextafter(precision, 1e300),
                            range,
                            -range,
                            std::nextafter(range, 1e300),
                            3.5};
  // The draw splits ten ways: 0 to 3 pick a special value, 4 to 7 the target plus an offset, and 8
  // or 9 a grid value. The bounds are inclusive, as the index draws cover each table from 0 to its
  // last entry.
  const int kind = rng.DrawInRange(0, 9, 0);
  if (kind < 4) return kSpecial[static_cast<std::size_t>(rng.DrawInRange(0, 9, 0))];
  if (kind < 8) return target + offsets[static_cast<std::size_t>(rng.DrawInRange(0, 7, 0))];
  // Steps of 0.37 from -3700 to 3700.
  return (rng.DrawInRange(0, 20000, 0) - 10000) * 0.37;
}

void ExpectSameBits(double actual, double expected) {
  // Comparing bits tells -0.0 from 0.0 and counts NaNs with equal bits as equal, which EXPECT_EQ
  // on doubles does not.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << actual << " vs " << expected;
}

struct Experiment {
  genome::RunParameters params = test_support::DefaultParameters();
  genome::CaseTable cases;
};

// The program's own experiment, the same with zero targets (a distance can be
// exactly 0.01 or 100), and random ones: population, genes, case count (odd,
// even, one), selection range, precision and linking function.
Experiment DrawExperiment(random::RandomSource& rng, int round) {
  // Rounds cycle in fours: round 0 uses the default experiment and round 1 the same with zero
  // targets. Rounds 2 and 3 draw everything below.
  Experiment experiment{test_support::DefaultParameters(), genome::DefaultCaseTable()};
  if (round % 4 == 0) return experiment;
  if (round % 4 == 1) {
    experiment.cases = ZeroTargets();
    return experiment;
  }
  constexpr int kCaseCounts[] = {1, 2, 3, 9, 10, 11, 100};
  constexpr double kRanges[] = {100.0, 1.0, 1000.0, 0.5};
  constexpr double kPrecisions[] = {0.01, 0.0, 0.5, 1e-9};
  constexpr char kLinkingFunctions[] = {'+', '+', '-', '*', '/', '%', 'P'};
  genome::RunParameters& params = experiment.params;
  params.populationSize = rng.DrawInRange(1, 40, 0);
  params.geneCount = rng.DrawInRange(1, 5, 0);
  params.selectionRange = kRanges[rng.DrawInRange(0, 3, 0)];
  // A precision of 0.0 makes a hit need an exact output.
  params.precision = kPrecisions[rng.DrawInRange(0, 3, 0)];
  params.linkingFunction = kLinkingFunctions[rng.DrawInRange(0, 6, 0)];
  const auto caseCount = static_cast<std::size_t>(kCaseCounts[rng.DrawInRange(0, 6, 0)]);
  experiment.cases.terminals = "a";
  experiment.cases.inputs.assign(caseCount, 1.0);
  experiment.cases.targets.clear();
  for (std::size_t k = 0; k < caseCount; ++k) {
    // A quarter of the targets are exactly 0. The rest are multiples of 0.125 between -125 and
    // 125.
    experiment.cases.targets.push_back(
        rng.DrawInRange(0, 3, 0) == 0 ? 0.0 : (rng.DrawInRange(0, 2000, 0) - 1000) * 0.125);
  }
  return experiment;
}

expression::Evaluation MakeEvaluationFor(const Experiment& experiment) {
  genome::HeapAllocation heap;
  const auto chromosomes = static_cast<std::size_t>(experiment.params.populationSize);
  const auto genes = static_cast<std::size_t>(experiment.params.geneCount);
  const auto cases = static_cast<std::size_t>(experiment.cases.caseCount());
  // Gene values hold chromosomes x genes x cases entries, and there is one mark per chromosome.
  expression::Evaluation evaluation{
      genome::CreateBuffer<double>(heap, chromosomes * genes * cases, "pResultadosModelo"),
      genome::CreateBuffer<char>(heap, chromosomes, "pResultadosSimbolicos"), genes, cases};
  std::ranges::fill(evaluation.geneValues.span(), 0.0);
  std::ranges::fill(evaluation.marks.span(), expression::kViable);
  return evaluation;
}

// Packed linking and scoring against one case at a time, bit for bit.
TEST(FitnessDifferentialTest, MatchesTheReference) {
  // A fixed seed, so the 800 rounds draw the same values every time.
  random::GeneratorState state(4242);
  random::RandomSource rng(state);
  const double overflowLimit = genome::ComputeOverflowLimit();
  int scored = 0;
  int linkedAway = 0;
  for (int round = 0; round < 800; ++round) {
    const Experiment experiment = DrawExperiment(rng, round);
    const genome::RunParameters& params = experiment.params;
    expression::Evaluation expected = MakeEvaluationFor(experiment);
    for (std::size_t i = 0; i < static_cast<std::size_t>(params.populationSize); ++i) {
      // One chromosome in ten is marked non-viable before its values are drawn.
      if (rng.DrawInRange(0, 9, 0) == 0) expected.marks[i] = expression::kNonViable;
      // A special chromosome draws every gene of every case. Otherwise each case is an exact hit
      // half the time, and on a miss only gene 0 is drawn, so linking sees the drawn value alone.
      const bool special = rng.DrawInRange(0, 3, 0) == 0;
      for (std::size_t k = 0; k < expected.caseCount; ++k) {
        const double target = experiment.cases.targets[k];
        const bool hit = !special && rng.DrawInRange(0, 1, 0) == 0;
        for (std::size_t gene = 0; gene < expected.geneCount; ++gene) {
          // A hit under addition: gene 0 carries the target, the others 0.
          expected.geneValues[expected.GeneValueIndex(i, gene, k)] =
              hit ? (gene == 0 ? target : 0.0)
                  : (special || gene == 0
                         ? DrawGeneValue(rng, target, params.selectionRange, params.precision)
                         : 0.0);
        }
      }
    }
    // Both scorers consume their evaluation, so the actual one receives copies of the same values
    // and marks.
    expression::Evaluation actual = MakeEvaluationFor(experiment);
    std::ranges::copy(expected.geneValues.span(), actual.geneValues.span().begin());
    std::ranges::copy(expected.marks.span(), actual.marks.span().begin());
    // Used below: more zero fitnesses than 'E' marks means a chromosome got zero without a mark.
    const int marked = static_cast<int>(std::ranges::count(expected.marks.span(), 'E'));
    genome::HeapAllocation heap;
    const FitnessResult want = test_support::reference::ComputeFitness(
        heap, std::move(expected), experiment.cases, params, overflowLimit);
    const FitnessResult got =
        ComputeFitness(heap, std::move(actual), experiment.cases, params, overflowLimit);
    SCOPED_TRACE(testing::Message() << "round " << round << ", linking " << params.linkingFunction
                                    << ", " << experiment.cases.caseCount() << " cases");
    ASSERT_EQ(got.fitnesses.size(), static_cast<std::size_t>(params.populationSize));
    int zeroes = 0;
    for (std::size_t i = 0; i < got.fitnesses.size(); ++i) {
      ExpectSameBits(got.fitnesses[i], want.fitnesses[i]);
      zeroes += want.fitnesses[i] == 0.0 ? 1 : 0;
    }
    linkedAway += zeroes > marked ? 1 : 0;
    EXPECT_EQ(got.bestIndex, want.bestIndex);
    ExpectSameBits(got.bestFitness, want.bestFitness);
    ExpectSameBits(got.averageFitness, want.averageFitness);
    // Viabilities are compared only in rounds whose average is positive, and scored counts those
    // rounds.
    if (want.averageFitness > 0.0) {
      ++scored;
      for (std::size_t i = 0; i < got.viability.size(); ++i) {
        ExpectSameBits(got.viability[i], want.viability[i]);
      }
      ExpectSameBits(got.viabilitySum, want.viabilitySum);
    }
    // Stops at the first failing round so its trace is not buried under later ones.
    if (HasFailure()) return;
  }
  // These guard the draws themselves: some rounds must score, and some must zero an unmarked
  // chromosome.
  EXPECT_GT(scored, 0);
  EXPECT_GT(linkedAway, 0);  // linking itself rejected chromosomes
}

// A generation of 40 random chromosomes over two terminals at 23 cases, with
// chromosome 0 making the targets exactly, scored by every measure with its
// genes evaluated in blocks of 1, 3, 8, 22 and 23 rows and in one block: the
// fitnesses, the best, whether it solves and the average are the same to the
// bit. The last case has a = 0, so trees that divide by a are rejected there,
// in the last block only.
TEST(BlockFitnessTest, EveryMeasureScoresTheSameWhateverTheBlocks) {
  constexpr std::size_t kRowCount = 23;
  // 23 rows leave a partial last block for sizes 3, 8 and 22. Size 1 gives one row per block, and
  // 23 gives a single block.
  constexpr std::size_t kBlockRows[] = {1, 3, 8, 22, 23};
  constexpr std::string_view kMeasures[] = {"absolute",    "relative", "rmse", "mse",
                                            "mae",         "r2",       "hits", "accuracy",
                                            "sensitivity", "logical"};
  for (const std::string_view measure : kMeasures) {
    SCOPED_TRACE(measure);
    experiment::Experiment experiment;
    experiment.populationSize = 40;
    experiment.headLength = 5;
    experiment.fitness = std::string(measure);
    genome::CaseTable& cases = experiment.cases;
    cases.terminals = "ab";
    cases.inputs.clear();
    cases.targets.clear();
    for (std::size_t k = 0; k < kRowCount; ++k)
      cases.inputs.push_back(k + 1 == kRowCount ? 0.0 : 0.75 * static_cast<double>(k) - 4);
    for (std::size_t k = 0; k < kRowCount; ++k) cases.inputs.push_back(static_cast<double>(k % 5));
    // The class measures get targets of 1 or 0, split where a * a + b reaches 0.5.
    const bool classes = measure == "accuracy" || measure == "sensitivity" || measure == "logical";
    for (std::size_t k = 0; k < kRowCount; ++k) {
      const double a = cases.inputs[k];
      const double b = cases.inputs[kRowCount + k];
      cases.targets.push_back(classes ? (a * a + b >= 0.5 ? 1.0 : 0.0) : a * a + b);
      if (measure == "rmse" || measure == "mae" || measure == "r2")
        cases.weights.push_back(1.0 + static_cast<double>(k % 3));
    }
    const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
    random::GeneratorState state(777);
    random::RandomSource rng(state);
    const auto codeCount = static_cast<std::size_t>(params.populationCodeCount());
    std::vector<std::int32_t> codes(codeCount);
    std::string symbols(codeCount, ' ');
    genome::GenerateInitialPopulation(rng, params, experiment::MakeSymbolSet(experiment), codes,
                                      symbols);
    // (a * a + b) + (a - a) + (a - a), gene by gene.
    const std::string solver = std::string("+*baaaaaaaa") + "-aaaaaaaaaa" + "-aaaaaaaaaa";
    // Three genes of 11 symbols each. In "+*baaaaaaaa" the + takes the * and b, and the * takes a
    // and a, giving a * a + b. Each "-a..." gene gives a - a.
    ASSERT_EQ(solver.size(), static_cast<std::size_t>(params.chromosomeLength));
    // The solver overwrites chromosome 0, leaving the other 39 as generated.
    std::ranges::copy(solver, symbols.begin());

    const double overflowLimit = genome::ComputeOverflowLimit();
    const auto score = [&](std::size_t rows) {
      genome::HeapAllocation heap;
      expression::GeneKeys geneKeys;
      // The cache's first argument is the largest std::size_t, and rows sets the block rows under
      // test.
      expression::GeneValueCache cache(static_cast<std::size_t>(-1), rows);
      auto evaluation = expression::EvaluateParseTrees(
          heap, expression::TranslateToParseTree(heap, symbols, params, geneKeys), geneKeys, cases,
          overflowLimit, cache);
      return ComputeFitness(heap, std::move(evaluation), cases, params, overflowLimit);
    };
    // The library's own block rows give the single-block baseline the loop compares against.
    const FitnessResult whole = score(expression::kBlockRows);
    EXPECT_TRUE(whole.bestSolved);
    // Some chromosome must score 0, so rejection is exercised in every run, including the
    // last-block rejection at a = 0.
    EXPECT_GT(std::ranges::count(whole.fitnesses.span(), 0.0), 0);
    for (const std::size_t rows : kBlockRows) {
      SCOPED_TRACE(testing::Message() << "blocks of " << rows);
      const FitnessResult blocks = score(rows);
      for (std::size_t i = 0; i < whole.fitnesses.size(); ++i) {
        ExpectSameBits(blocks.fitnesses[i], whole.fitnesses[i]);
      }
      EXPECT_EQ(blocks.bestIndex, whole.bestIndex);
      EXPECT_EQ(blocks.bestSolved, whole.bestSolved);
      ExpectSameBits(blocks.averageFitness, whole.averageFitness);
      ExpectSameBits(blocks.viabilitySum, whole.viabilitySum);
    }
  }
}

}  // namespace
}  // namespace gep::selection
