#include "operators/mutation.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "experiment/resolve.hpp"
#include "random/generator.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

TEST(LocateMutationPointTest, MapsPointsToChromosomePositionAndPart) {
  struct Case {
    int point;
    int chromosome;
    int position;
    bool inHead;
  };
  constexpr Case kCases[] = {
      {1, 0, 0, true},                           // root of the first gene
      {6, 0, 5, true},                           // last head position of gene 0
      {7, 0, 6, false},                          // first tail position of gene 0
      {13, 0, 12, false},    {14, 0, 13, true},  // root of gene 1
      {19, 0, 18, true},     {20, 0, 19, false}, {32, 0, 31, true},
      {33, 0, 32, false},    {39, 0, 38, false}, {40, 1, 0, true},  // the next chromosome starts
      {1170, 29, 38, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.point);
    const MutationSite site = LocateMutationPoint(c.point, test_support::DefaultParameters());
    EXPECT_EQ(site.chromosome, c.chromosome);
    EXPECT_EQ(site.position, c.position);
    EXPECT_EQ(site.inHead, c.inHead);
  }
}

// `steps` counts every generator step: draws equal to the current code and
// last digits outside 1..5 are both consumed.
TEST(DrawDifferentCodeTest, SkipsTheCurrentCodeAndConsumesItsDraws) {
  struct Case {
    std::uint32_t seed;
    std::int32_t current;
    std::int32_t expected;
    int steps;
  };
  constexpr Case kCases[] = {
      {12345, 4, 5, 3},                 // last digits 4 4 5: both 4s are used up
      {12345, 5, 4, 1}, {1, 1, 4, 3},   // 1 equals the current code, 7 is out of range
      {1, 4, 1, 1},     {25, 5, 1, 6},  // three draws of 5 before a 1
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", current " << c.current);
    random::GeneratorState state(c.seed);
    random::RandomSource rng(state);
    EXPECT_EQ(DrawDifferentCode(rng, 1, 5, c.current), c.expected);
    random::GeneratorState counter(c.seed);
    for (int step = 0; step < c.steps; ++step) counter.Advance();
    EXPECT_EQ(state.value(), counter.value());
  }
}

TEST(DrawDifferentCodeTest, NeverReturnsTheCurrentCode) {
  random::GeneratorState state(12345);
  random::RandomSource rng(state);
  for (int round = 0; round < 400; ++round) {
    for (std::int32_t current = 1; current <= 5; ++current) {
      const std::int32_t code = DrawDifferentCode(rng, 1, 5, current);
      ASSERT_NE(code, current);
      ASSERT_GE(code, 1);
      ASSERT_LE(code, 5);
    }
  }
}

// Mutation of the program's own experiment.
void Mutate(random::RandomSource& rng, test_support::PopulationCodes& codes) {
  std::vector<int> points(51);
  MutatePopulation(rng, test_support::DefaultParameters(), points, codes);
}

// Draws the 51 points the way the operator must: one chain of range draws over
// 1..1170, each passing the point before it, all before any code is drawn.
std::vector<int> ReplayPoints(random::RandomSource& rng) {
  std::vector<int> points;
  int previous = 0;
  for (int count = 0; count < 51; ++count) {
    previous = rng.DrawInRange(1, 1170, previous);
    points.push_back(previous);
  }
  return points;
}

TEST(MutatePopulationTest, ChangesOnlyTheHeadPositionsOfItsPoints) {
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto before = test_support::InitialPopulation(seed + 3000);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    Mutate(rng, codes);

    random::GeneratorState replayState(seed);
    random::RandomSource replay(replayState);
    std::map<std::size_t, int> headHits;  // population index -> times drawn
    for (const int point : ReplayPoints(replay)) {
      const auto index = static_cast<std::size_t>(point - 1);
      if (index % 39 % 13 < 6) ++headHits[index];
    }

    int changed = 0;
    for (std::size_t index = 0; index < codes.size(); ++index) {
      const auto hit = headHits.find(index);
      if (hit == headHits.end()) {
        EXPECT_EQ(codes[index], before[index])
            << "chromosome " << index / 39 << ", position " << index % 39;
      } else if (hit->second == 1) {
        // A point drawn once must end with a different code; one drawn twice
        // may return to its old one.
        EXPECT_NE(codes[index], before[index])
            << "chromosome " << index / 39 << ", position " << index % 39;
      }
      if (codes[index] != before[index]) ++changed;
    }
    EXPECT_LE(changed, 51);
  }
}

// After the points, each head point in draw order draws codes until one
// differs from what its position holds at that moment; tail points draw nothing.
TEST(MutatePopulationTest, DrawsCodesOnlyForHeadPointsInPointOrder) {
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    auto codes = test_support::InitialPopulation(seed + 3000);
    auto expected = codes;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    Mutate(rng, codes);

    random::GeneratorState replayState(seed);
    random::RandomSource replay(replayState);
    for (const int point : ReplayPoints(replay)) {
      const auto index = static_cast<std::size_t>(point - 1);
      if (index % 39 % 13 >= 6) continue;
      expected[index] = DrawDifferentCode(replay, 1, 5, expected[index]);
    }
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(state.value(), replayState.value());
  }
}

// With two terminals or more a tail point draws a new terminal, a head point a
// new code of the whole set; the points range over the whole population, here
// 52500 positions, through the two-step draw.
TEST(MutatePopulationTest, TailPointsDrawAnotherTerminalWhenThereAreSeveral) {
  const experiment::Experiment experiment = test_support::LargerExperiment();
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  ASSERT_EQ(params.populationCodeCount(), 52500);
  ASSERT_EQ(params.mutationPointCount, 2310);  // 0.044 * 52500
  const int firstTerminal = params.functionCount + 1;
  const int lastCode = params.symbolCount();
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto before = test_support::InitialPopulationOf(experiment, seed + 3000);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    std::vector<int> points(static_cast<std::size_t>(params.mutationPointCount));
    MutatePopulation(rng, params, points, codes);

    random::GeneratorState replayState(seed);
    random::RandomSource replay(replayState);
    std::vector<int> replayed;
    int previous = 0;
    for (int count = 0; count < params.mutationPointCount; ++count) {
      previous = replay.DrawInRange(1, params.populationCodeCount(), previous);
      replayed.push_back(previous);
    }
    auto expected = before;
    int tailPoints = 0;
    for (const int point : replayed) {
      const auto index = static_cast<std::size_t>(point - 1);
      const bool inHead = index % 105 % 21 < 10;
      tailPoints += inHead ? 0 : 1;
      expected[index] =
          DrawDifferentCode(replay, inHead ? 1 : firstTerminal, lastCode, expected[index]);
      ASSERT_TRUE(inHead || expected[index] >= firstTerminal);
    }
    EXPECT_GT(tailPoints, 0);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(state.value(), replayState.value());
  }
}

}  // namespace
}  // namespace gep::operators
