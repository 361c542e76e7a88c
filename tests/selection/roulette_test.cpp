#include "selection/roulette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "genome/fitness_case.hpp"
#include "selection/fitness.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/evaluations.hpp"
#include "support/reference_roulette.hpp"

namespace gep::selection {
namespace {

using test_support::HitEveryCase;
using test_support::kChromosomeCount;
using test_support::LiteralPopulation;
using test_support::NumberedChromosome;
using Bounds = std::array<std::int32_t, kChromosomeCount>;

// The fitness lists of the examples, scored by ComputeFitness itself so that the
// wheel sees the average and viability sum a generation really has.
enum class Fitnesses { kAllThousand, kAscending, kOnlyFirst, kFirstFifteen, kAllButSeven };

FitnessResult Score(Fitnesses fitnesses) {
  const genome::CaseTable cases = genome::DefaultCaseTable();
  expression::Evaluation evaluation = test_support::MakeEvaluation();
  for (std::size_t i = 0; i < kChromosomeCount; ++i) {
    bool viable = true;
    switch (fitnesses) {
      case Fitnesses::kAllThousand: break;
      case Fitnesses::kAscending:
        test_support::ScoreWholePoints(evaluation, cases, i, static_cast<int>(i));
        continue;
      case Fitnesses::kOnlyFirst: viable = i == 0; break;
      case Fitnesses::kFirstFifteen: viable = i < 15; break;
      case Fitnesses::kAllButSeven: viable = i != 7; break;
    }
    HitEveryCase(evaluation, cases, i);
    if (!viable) evaluation.marks[i] = expression::kNonViable;
  }
  genome::HeapAllocation heap;
  return ComputeFitness(heap, std::move(evaluation), cases, test_support::DefaultParameters(),
                        genome::ComputeOverflowLimit());
}

Bounds SliceBounds(const FitnessResult& result) {
  Bounds bounds{};
  ComputeSliceBounds(result.fitnesses.span(), result.averageFitness, result.viabilitySum, 300,
                     bounds);
  return bounds;
}

Bounds Sequence(std::int32_t first, std::int32_t step, std::int32_t last) {
  Bounds bounds{};
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    bounds[i] = std::min(first + step * static_cast<std::int32_t>(i), last);
  }
  return bounds;
}

TEST(ComputeSliceBoundsTest, WorkedExamples) {
  struct Case {
    const char* name;
    Fitnesses fitnesses;
    Bounds bounds;
  };
  const Case kTable[] = {
      {"all 1000", Fitnesses::kAllThousand, Sequence(10, 10, 300)},
      // The fraction of every slice is dropped, so the wheel has 286 points.
      {"fitness 0 to 29",
       Fitnesses::kAscending,
       {0,  0,  1,  3,   5,   8,   12,  16,  21,  27,  33,  40,  48,  56,  65,
        75, 86, 97, 109, 122, 135, 149, 164, 179, 195, 212, 229, 247, 266, 286}},
      // The viability sum is 29.999999999999996 here; with 30 the slice would be 299.
      {"only chromosome 0", Fitnesses::kOnlyFirst, Sequence(300, 0, 300)},
      {"fifteen 1000 and fifteen 0", Fitnesses::kFirstFifteen, Sequence(20, 20, 300)},
  };
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.name);
    const FitnessResult result = Score(c.fitnesses);
    if (c.fitnesses == Fitnesses::kAscending) {
      for (std::size_t i = 0; i < kChromosomeCount; ++i) {
        ASSERT_EQ(result.fitnesses[i], static_cast<double>(i));
      }
    }
    EXPECT_EQ(SliceBounds(result), c.bounds);
  }
}

// Why an experiment's wheel needs more points than chromosomes: thirty equal
// fitnesses, averaged as the scorer averages them, get shares just below one
// point each, so thirty points leave the wheel with none to spin. One more
// point keeps a point on every slice.
TEST(ComputeSliceBoundsTest, AWheelOfNoMorePointsThanSlicesCanKeepNone) {
  const std::vector<double> fitnesses(kChromosomeCount, 999.9);
  double sum = 0.0;
  for (const double fitness : fitnesses) sum += fitness;
  const double average = sum * (1.0 / static_cast<double>(kChromosomeCount));
  double viabilitySum = 0.0;
  for (const double fitness : fitnesses) viabilitySum += fitness / average;
  constexpr int kSlices = genome::kPopulationSize;
  Bounds bounds{};
  ComputeSliceBounds(fitnesses, average, viabilitySum, kSlices, bounds);
  EXPECT_EQ(bounds.back(), 0);
  ComputeSliceBounds(fitnesses, average, viabilitySum, kSlices + 1, bounds);
  EXPECT_EQ(bounds, Sequence(1, 1, kSlices));
}

TEST(SelectBySpinTest, SpinSelectsTheSliceThatHoldsIt) {
  const Bounds even = Sequence(10, 10, 300);
  const Bounds ascending = SliceBounds(Score(Fitnesses::kAscending));
  struct Case {
    const Bounds* bounds;
    int spin;
    int selected;
  };
  const Case kTable[] = {
      {&even, 1, 0},         {&even, 10, 0},     {&even, 11, 1},     {&even, 20, 1},
      {&even, 155, 15},      {&even, 291, 29},   {&even, 300, 29},   {&ascending, 1, 2},
      {&ascending, 2, 3},    {&ascending, 3, 3}, {&ascending, 4, 4}, {&ascending, 285, 29},
      {&ascending, 286, 29},
  };
  for (const Case& c : kTable) {
    SCOPED_TRACE(testing::Message() << "spin " << c.spin);
    EXPECT_EQ(SelectBySpin(*c.bounds, c.spin), c.selected);
  }
}

// A chromosome whose slice is empty owns no point of the wheel.
TEST(SelectBySpinTest, ZeroFitnessIsNeverSelected) {
  struct Case {
    const char* name;
    Fitnesses fitnesses;
    std::vector<int> neverSelected;
  };
  const Case kTable[] = {
      {"fitness 0 to 29", Fitnesses::kAscending, {0, 1}},
      {"chromosome 7 non-viable", Fitnesses::kAllButSeven, {7}},
      {"only chromosome 0", Fitnesses::kOnlyFirst, {1, 2, 15, 29}},
      {"fifteen at 0", Fitnesses::kFirstFifteen, {15, 16, 20, 28, 29}},
  };
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.name);
    const Bounds bounds = SliceBounds(Score(c.fitnesses));
    std::array<int, kChromosomeCount> points{};
    for (int spin = 1; spin <= bounds.back(); ++spin) {
      ++points[static_cast<std::size_t>(SelectBySpin(bounds, spin))];
    }
    for (const int chromosome : c.neverSelected) {
      EXPECT_EQ(points[static_cast<std::size_t>(chromosome)], 0) << chromosome;
    }
    if (c.fitnesses == Fitnesses::kAscending) {
      EXPECT_EQ(points[2], 1);  // point 1 only
    }
  }
}

class SelectByRouletteTest : public testing::Test {
 protected:
  SelectByRouletteTest() {
    for (std::size_t i = 0; i < kChromosomeCount; ++i) numbered_.Set(i, NumberedChromosome(i));
  }
  // Spins the wheel of `fitnesses` over the numbered population; returns, for
  // each new row, the old row it is a whole copy of (-1 for none).
  std::vector<int> Select(std::uint32_t seed, Fitnesses fitnesses) {
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    const FitnessResult result = Score(fitnesses);
    auto codes = numbered_.codes;
    SelectByRoulette(rng, heap, test_support::DefaultParameters(), result, codes);
    std::vector<int> sources;
    for (std::size_t row = 0; row < kChromosomeCount; ++row) {
      const auto newRow = genome::Row(std::span<const std::int32_t>(codes), row, 39);
      int source = -1;
      for (std::size_t old = 0; old < kChromosomeCount && source < 0; ++old) {
        const auto oldRow = genome::Row(std::span<const std::int32_t>(numbered_.codes), old, 39);
        if (std::ranges::equal(newRow, oldRow)) source = static_cast<int>(old);
      }
      sources.push_back(source);
    }
    return sources;
  }

  LiteralPopulation numbered_;
};

// With seed 1 and a wheel of 300 points the spins are 41, 169, 145, 281, 153,
// 292, 299, 35, ... (41 is the first raw value; 18467, 6334 and 26500 fall
// outside 1..300 in their last three digits before 19169 gives 169), each
// spin s selecting chromosome (s - 1) / 10.
TEST_F(SelectByRouletteTest, NewPopulationIsInSpinOrder) {
  const std::vector<int> expected = {4, 16, 14, 28, 15, 29, 29, 3,  14, 25, 3,  3, 18, 28, 10,
                                     3, 26, 0,  10, 8,  11, 8,  11, 2,  7,  26, 9, 28, 16, 3};
  EXPECT_EQ(Select(1, Fitnesses::kAllThousand), expected);
}

TEST_F(SelectByRouletteTest, OnlyViableChromosomesAreDrawn) {
  EXPECT_EQ(Select(12345, Fitnesses::kOnlyFirst), std::vector<int>(kChromosomeCount, 0));
  for (const std::uint32_t seed : {1U, 117U, 4294967295U}) {
    SCOPED_TRACE(seed);
    for (const int source : Select(seed, Fitnesses::kFirstFifteen)) {
      EXPECT_GE(source, 0);
      EXPECT_LT(source, 15);
    }
    for (const int source : Select(seed, Fitnesses::kAscending)) EXPECT_GE(source, 2);
    for (const int source : Select(seed, Fitnesses::kAllButSeven)) {
      EXPECT_GE(source, 0);
      EXPECT_NE(source, 7);
    }
  }
}

TEST_F(SelectByRouletteTest, CreatesItsBuffersInOrder) {
  random::GeneratorState state(1);
  random::RandomSource rng(state);
  test_support::RecordingAllocation recording;
  auto codes = numbered_.codes;
  SelectByRoulette(rng, recording, test_support::DefaultParameters(),
                   Score(Fitnesses::kAllThousand), codes);
  EXPECT_EQ(recording.names, (std::vector<std::string>{"pFatiaRoleta", "pArrayResultadosRoleta",
                                                       "pIndicesCromSort", "pCromossomaSorteado"}));
}

// Random generations (many chromosomes at 0, equal fitnesses, one dominant
// chromosome) through the program's slice bounds, and every spin of their
// wheel: the halving search picks the slice the walk from the first picks.
TEST(SelectBySpinTest, MatchesTheWalkFromTheFirstSlice) {
  std::mt19937 engine(5);
  std::uniform_real_distribution<double> fitness(0.0, 1000.0);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 300; ++round) {
    std::array<double, kChromosomeCount> fitnesses{};
    for (double& value : fitnesses) {
      switch (kind(engine)) {
        case 0: value = 0.0; break;
        case 1: value = 500.0; break;
        default: value = fitness(engine); break;
      }
    }
    if (round % 10 == 0)
      fitnesses[static_cast<std::size_t>(round / 10) % kChromosomeCount] = 1000.0;
    double sum = 0.0;
    for (const double value : fitnesses) sum += value;
    if (sum == 0.0) continue;
    const double average = sum / static_cast<double>(kChromosomeCount);
    double viabilitySum = 0.0;
    for (const double value : fitnesses) viabilitySum += value / average;
    std::array<std::int32_t, kChromosomeCount> bounds{};
    ComputeSliceBounds(fitnesses, average, viabilitySum, 300, bounds);
    for (int spin = 1; spin <= bounds.back(); ++spin) {
      ASSERT_EQ(SelectBySpin(bounds, spin), test_support::reference::SelectBySpin(bounds, spin))
          << "round " << round << ", spin " << spin;
    }
  }
}

}  // namespace
}  // namespace gep::selection
