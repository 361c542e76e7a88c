#include "selection/measures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "expression/evaluate.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "random/generator.hpp"
#include "selection/fitness.hpp"
#include "support/default_experiment.hpp"
#include "support/evaluations.hpp"

namespace gep::selection {
namespace {

using genome::FitnessMeasure;

genome::CaseTable Cases(std::vector<double> targets, std::vector<double> weights = {}) {
  genome::CaseTable cases;
  cases.terminals = "a";
  cases.inputs.assign(targets.size(), 0.0);
  cases.targets = std::move(targets);
  cases.weights = std::move(weights);
  return cases;
}

genome::RunParameters Measured(FitnessMeasure measure, double threshold = 0.5) {
  genome::RunParameters params = test_support::DefaultParameters();
  params.fitnessMeasure = measure;
  params.threshold = threshold;
  return params;
}

// Targets 1, 2, 3, 6 and outputs 1, 3, 1, 6: errors 0, 1, 2, 0, so the squared
// errors sum to 5 and the absolute ones to 3; the targets' mean is 3 and their
// squared spread 4 + 1 + 0 + 9 = 14. Weighted 2, 1, 1, 1: the weights sum to
// 5, the squared errors to 5, the absolute ones to 3, the mean is 13/5 and the
// spread 2 x 1.6^2 + 0.6^2 + 0.4^2 + 3.4^2 = 17.2.
TEST(ScoreByMeasureTest, ErrorMeasuresOnAHandComputedTable) {
  const std::vector<double> outputs = {1, 3, 1, 6};
  const genome::CaseTable plain = Cases({1, 2, 3, 6});
  const genome::CaseTable weighted = Cases({1, 2, 3, 6}, {2, 1, 1, 1});
  struct Case {
    FitnessMeasure measure;
    const genome::CaseTable* cases;
    double fitness;
  };
  const Case kCases[] = {
      {FitnessMeasure::kMse, &plain, 1000.0 / (1.0 + 5.0 / 4.0)},
      {FitnessMeasure::kRmse, &plain, 1000.0 / (1.0 + std::sqrt(5.0 / 4.0))},
      {FitnessMeasure::kMae, &plain, 1000.0 / (1.0 + 3.0 / 4.0)},
      {FitnessMeasure::kR2, &plain, 1000.0 * (1.0 - 5.0 / 14.0)},
      {FitnessMeasure::kMse, &weighted, 1000.0 / (1.0 + 5.0 / 5.0)},
      {FitnessMeasure::kRmse, &weighted, 1000.0 / (1.0 + 1.0)},
      {FitnessMeasure::kMae, &weighted, 1000.0 / (1.0 + 3.0 / 5.0)},
      {FitnessMeasure::kR2, &weighted, 1000.0 * (1.0 - 5.0 / 17.2)},
      // Case by case, 100 less the distance in percent of the target: 0, 50,
      // 66.7 (above the precision), 0.
      {FitnessMeasure::kRelative, &plain, 100.0 + 50.0 + (100.0 - 200.0 / 3.0) + 100.0},
      {FitnessMeasure::kAbsolute, &plain, 100.0 + 99.0 + 98.0 + 100.0},
      {FitnessMeasure::kHits, &plain, 2.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.measure) << (c.cases->weights.empty() ? "" : " weighted"));
    EXPECT_DOUBLE_EQ(ScoreByMeasure(outputs, *c.cases, Measured(c.measure)), c.fitness);
  }
}

TEST(ScoreByMeasureTest, RSquaredEdges) {
  const genome::RunParameters r2 = Measured(FitnessMeasure::kR2);
  // Worse than the targets' mean: below R^2 = 0 scores nothing.
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{3, 1}, Cases({1, 3}), r2), 0.0);
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{1, 3}, Cases({1, 3}), r2), 1000.0);
  // Targets that do not vary: all or nothing.
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{2, 2}, Cases({2, 2}), r2), 1000.0);
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{2, 2.001}, Cases({2, 2}), r2), 0.0);
}

// Each row is one case beside three cases met exactly (target 1, output 1).
TEST(ScoreByMeasureTest, RelativeDistanceIsInPercentOfTheTarget) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double target;
    double output;
    double contribution;
  };
  const Case kCases[] = {
      {"a target of 0 met exactly", 0.0, 0.0, 100.0},
      {"a target of 0 missed by a little", 0.0, 1e-300, 0.0},
      {"a target of 0 missed by -0", 0.0, -0.0, 100.0},
      {"0.005 percent of a large target is within 0.01", 1000.0, 1000.05, 100.0},
      {"the same distance from a small target is not", 0.5, 0.55, 90.0},
      {"a negative target", -4.0, -5.0, 75.0},
      {"twice a tiny target", 0.001, 0.002, 0.0},
      {"far off", 3.0, kInf, 0.0},
  };
  const genome::RunParameters relative = Measured(FitnessMeasure::kRelative);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> outputs = {1, 1, c.output, 1};
    EXPECT_DOUBLE_EQ(ScoreByMeasure(outputs, Cases({1, 1, c.target, 1}), relative),
                     300.0 + c.contribution);
  }
}

// Targets 1, 0, 1, 0 and outputs 0.5, 0.49, 0.2, 0.7: at the threshold 0.5
// classes 1, 0, 0, 1, so one case of each class is right; at 0.75 every
// output is class 0 and at 0.1 class 1, right for one class only; at 0.6
// classes 0, 0, 0, 1, one case right.
TEST(ScoreByMeasureTest, ClassMeasuresCountRightClassesFromTheThresholdUp) {
  const std::vector<double> outputs = {0.5, 0.49, 0.2, 0.7};
  const genome::CaseTable cases = Cases({1, 0, 1, 0});
  struct Case {
    FitnessMeasure measure;
    double threshold;
    double fitness;
  };
  const Case kCases[] = {
      {FitnessMeasure::kAccuracy, 0.5, 2.0},      {FitnessMeasure::kLogical, 0.5, 2.0},
      {FitnessMeasure::kSensitivity, 0.5, 250.0}, {FitnessMeasure::kAccuracy, 0.75, 2.0},
      {FitnessMeasure::kSensitivity, 0.75, 0.0},  {FitnessMeasure::kAccuracy, 0.1, 2.0},
      {FitnessMeasure::kSensitivity, 0.1, 0.0},   {FitnessMeasure::kLogical, 0.6, 1.0},
      {FitnessMeasure::kSensitivity, 0.6, 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.measure) << " at " << c.threshold);
    EXPECT_EQ(ScoreByMeasure(outputs, cases, Measured(c.measure, c.threshold)), c.fitness);
  }
}

TEST(ScoreByMeasureTest, AScoreThatIsNotANumberCountsNothing) {
  // Weights that sum to 0 leave the mean error undefined.
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{1, 2}, Cases({1, 3}, {0, 0}),
                           Measured(FitnessMeasure::kMse)),
            0.0);
  // One class only: specificity is 0 / 0.
  EXPECT_EQ(ScoreByMeasure(std::vector<double>{1, 1}, Cases({1, 1}),
                           Measured(FitnessMeasure::kSensitivity)),
            0.0);
}

TEST(MaximumFitnessTest, EachMeasuresMaximum) {
  struct Case {
    FitnessMeasure measure;
    double maximum;
  };
  const Case kCases[] = {
      {FitnessMeasure::kAbsolute, 1200.0},    {FitnessMeasure::kRelative, 1200.0},
      {FitnessMeasure::kRmse, 1000.0},        {FitnessMeasure::kMse, 1000.0},
      {FitnessMeasure::kMae, 1000.0},         {FitnessMeasure::kR2, 1000.0},
      {FitnessMeasure::kHits, 12.0},          {FitnessMeasure::kAccuracy, 12.0},
      {FitnessMeasure::kSensitivity, 1000.0}, {FitnessMeasure::kLogical, 12.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.measure));
    EXPECT_EQ(MaximumFitness(c.measure, 100.0, 12), c.maximum);
  }
}

TEST(SolvesEveryCaseTest, EveryCaseWithinThePrecisionOrOfTheRightClass) {
  struct Case {
    const char* name;
    FitnessMeasure measure;
    std::vector<double> targets;
    std::vector<double> outputs;
    bool solved;
  };
  const Case kCases[] = {
      {"rmse, every case within 0.01", FitnessMeasure::kRmse, {1, 2}, {1.005, 1.995}, true},
      {"rmse, one case 0.02 off", FitnessMeasure::kRmse, {1, 2}, {1.02, 2}, false},
      {"r2 below its maximum yet within", FitnessMeasure::kR2, {1, 2}, {1.009, 2}, true},
      {"absolute, 0.05 off a large target", FitnessMeasure::kAbsolute, {1000}, {1000.05}, false},
      {"relative, 0.005 percent off", FitnessMeasure::kRelative, {1000}, {1000.05}, true},
      {"relative, a target of 0 missed", FitnessMeasure::kRelative, {0}, {1e-9}, false},
      {"hits, exactly 0.01 off", FitnessMeasure::kHits, {0}, {0.01}, true},
      {"accuracy, every class right", FitnessMeasure::kAccuracy, {1, 0}, {0.9, 0.2}, true},
      {"accuracy, far off but right", FitnessMeasure::kLogical, {1, 0}, {40, -3}, true},
      {"sensitivity, one class wrong", FitnessMeasure::kSensitivity, {1, 0}, {0.9, 0.6}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SolvesEveryCase(c.outputs, Cases(c.targets), Measured(c.measure)), c.solved);
  }
}

// The generation's scoring: each chromosome by the measure, the best and
// whether it solves. Chromosome 4 misses every target by `miss`, chromosome 9
// hits all but case 0, which it misses by 1.
class MeasuredGenerationTest : public testing::Test {
 protected:
  FitnessResult Compute(FitnessMeasure measure, double miss) {
    expression::Evaluation evaluation = test_support::MakeEvaluation();
    test_support::HitEveryCase(evaluation, cases_, 4);
    test_support::HitEveryCase(evaluation, cases_, 9);
    for (std::size_t k = 0; k < test_support::kCaseCount; ++k) {
      test_support::GeneValue(evaluation, 4, 0, k) += miss;
    }
    test_support::GeneValue(evaluation, 9, 0, 0) += 1.0;
    genome::RunParameters params = Measured(measure);
    params.maxFitness = MaximumFitness(measure, params.selectionRange, params.fitnessCaseCount);
    genome::HeapAllocation heap;
    return ComputeFitness(heap, std::move(evaluation), cases_, params,
                          genome::ComputeOverflowLimit());
  }

  const genome::CaseTable cases_ = genome::DefaultCaseTable();
};

TEST_F(MeasuredGenerationTest, TheBestSolvesWhenEveryCaseIsWithinThePrecision) {
  struct Case {
    FitnessMeasure measure;
    double miss;
    int best;
    bool solved;
  };
  const Case kCases[] = {
      // 0.005 off everywhere: below the maximum, yet solved.
      {FitnessMeasure::kRmse, 0.005, 4, true},
      {FitnessMeasure::kMae, 0.005, 4, true},
      // 0.02 off everywhere: the lower error, but not solved.
      {FitnessMeasure::kRmse, 0.02, 4, false},
      // Nine hits beat none; ten beat nine.
      {FitnessMeasure::kHits, 0.02, 9, false},
      {FitnessMeasure::kHits, 0.005, 4, true},
      // The absolute measure: within the precision scores the maximum.
      {FitnessMeasure::kAbsolute, 0.005, 4, true},
      {FitnessMeasure::kAbsolute, 0.02, 4, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.measure) << " missing by " << c.miss);
    const FitnessResult result = Compute(c.measure, c.miss);
    EXPECT_EQ(result.bestIndex, c.best);
    EXPECT_EQ(result.bestSolved, c.solved);
    if (c.measure != FitnessMeasure::kAbsolute) {
      std::vector<double> outputs = cases_.targets;
      for (double& output : outputs) output += c.miss;
      EXPECT_EQ(result.fitnesses[4], ScoreByMeasure(outputs, cases_, Measured(c.measure)));
    }
  }
}

// Outputs near their targets, on them, past the precision and the range, and
// -infinity (which passes evaluation), scored with the cases split into blocks
// of every size: each measure gives the fitness and the verdict that scoring
// every output at once gives, to the bit. Weighted where a measure takes
// weights; targets of 0 and 1 for the measures that sort cases into classes;
// and targets that do not vary, for R^2's edge.
TEST(BlockScoringTest, AnySplitOfTheCasesScoresAsEveryCaseAtOnce) {
  constexpr FitnessMeasure kMeasures[] = {FitnessMeasure::kAbsolute,    FitnessMeasure::kRelative,
                                          FitnessMeasure::kRmse,        FitnessMeasure::kMse,
                                          FitnessMeasure::kMae,         FitnessMeasure::kR2,
                                          FitnessMeasure::kHits,        FitnessMeasure::kAccuracy,
                                          FitnessMeasure::kSensitivity, FitnessMeasure::kLogical};
  constexpr std::size_t kRowCount = 13;
  random::GeneratorState state(1313);
  random::RandomSource rng(state);
  const auto draw = [&](int count) { return rng.DrawInRange(0, count - 1, 0); };
  int solved = 0;
  for (const FitnessMeasure measure : kMeasures) {
    const bool classes = genome::SortsIntoClasses(measure);
    for (int round = 0; round < 60; ++round) {
      std::vector<double> targets;
      std::vector<double> weights;
      std::vector<double> outputs;
      const bool constantTargets = round % 10 == 0;
      const bool weighted = round % 2 == 1 && !classes && measure != FitnessMeasure::kHits &&
                            measure != FitnessMeasure::kAbsolute &&
                            measure != FitnessMeasure::kRelative;
      const bool close = round % 3 == 0;
      for (std::size_t k = 0; k < kRowCount; ++k) {
        const double target = classes ? draw(2) : constantTargets ? 2.5 : draw(41) * 0.25 - 5;
        const double offsets[] = {0.0, 0.005, -0.01, 0.02, 1.0, -99.0, 150.0, -target};
        targets.push_back(target);
        weights.push_back(0.5 + draw(4));
        outputs.push_back(close           ? target + (draw(2) == 0 ? 0.0 : 0.004)
                          : draw(40) == 0 ? -std::numeric_limits<double>::infinity()
                                          : target + offsets[draw(8)]);
      }
      const genome::CaseTable cases = Cases(targets, weighted ? weights : std::vector<double>{});
      genome::RunParameters params = Measured(measure);
      const double expected = ScoreByMeasure(outputs, cases, params);
      const bool expectedSolved = SolvesEveryCase(outputs, cases, params);
      solved += expectedSolved ? 1 : 0;
      const BlockScoring scoring(cases, params);
      for (std::size_t rows = 1; rows <= kRowCount + 1; ++rows) {
        SCOPED_TRACE(testing::Message() << "measure " << static_cast<int>(measure) << ", round "
                                        << round << ", blocks of " << rows);
        MeasureSums sums;
        for (std::size_t first = 0; first < kRowCount; first += rows) {
          const std::size_t count = std::min(rows, kRowCount - first);
          scoring.Add(std::span(outputs).subspan(first, count), first, sums);
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(scoring.Fitness(sums)),
                  std::bit_cast<std::uint64_t>(expected))
            << scoring.Fitness(sums) << " vs " << expected;
        EXPECT_EQ(scoring.Solves(sums), expectedSolved);
      }
    }
  }
  EXPECT_GT(solved, 0);
}

}  // namespace
}  // namespace gep::selection
