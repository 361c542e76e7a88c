#include "operators/distinct_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "random/generator.hpp"
#include "support/reference_draw.hpp"

namespace gep::operators {
namespace {

std::vector<int> ToVector(const ChromosomeList& list) {
  return {list.indices().begin(), list.indices().end()};
}

// A draw over the program's 30 chromosomes into a list of its own.
ChromosomeList Draw(random::RandomSource& rng, int count, int populationSize = 30) {
  ChromosomeList list(populationSize);
  DrawDistinctChromosomes(rng, populationSize, count, list);
  return list;
}

TEST(ChromosomeListTest, KeepsAppendOrderAndFindsOnlyAppendedIndices) {
  ChromosomeList list(30);
  // The storage behind an empty list is zeroed; 0 must still not be found.
  EXPECT_FALSE(list.Contains(0));
  EXPECT_EQ(list.size(), 0U);

  list.Append(7);
  list.Append(0);
  list.Append(29);
  EXPECT_EQ(ToVector(list), (std::vector<int>{7, 0, 29}));
  EXPECT_EQ(list.size(), 3U);
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(list[2], 29);
  EXPECT_TRUE(list.Contains(0));
  EXPECT_TRUE(list.Contains(29));
  EXPECT_FALSE(list.Contains(1));

  // A list is refilled from empty: the old indices are no longer in it.
  list.Clear();
  EXPECT_EQ(list.size(), 0U);
  EXPECT_FALSE(list.Contains(7));
}

// `steps` counts generator steps: every range draw, accepted or dropped as a
// repeat, plus every raw value outside 0..29 that the range draw threw away.
TEST(DistinctDrawTest, MatchesKnownDrawsForFixedSeeds) {
  struct Case {
    std::uint32_t seed;
    int count;
    std::vector<int> expected;
    int steps;
  };
  const Case kCases[] = {
      {12345, 3, {25, 28, 5}, 6},
      {12345, 8, {25, 28, 5, 13, 4, 0, 16, 18}, 21},
      {1, 3, {0, 24, 5}, 11},                      // the first value is 0 and is accepted
      {2, 3, {16, 5, 6}, 14},                      // draws 16 5 16 6: the second 16 is dropped
      {6, 8, {19, 6, 22, 16, 4, 18, 13, 14}, 50},  // 16 and 6 drawn again and dropped
      {12345,
       30,
       {25, 28, 5,  13, 4,  0, 16, 18, 1,  12, 24, 2,  9,  7,  27,
        14, 20, 11, 6,  19, 8, 23, 26, 15, 3,  22, 29, 17, 21, 10},
       515},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", count " << c.count);
    random::GeneratorState state(c.seed);
    random::RandomSource rng(state);
    EXPECT_EQ(ToVector(Draw(rng, c.count)), c.expected);
    random::GeneratorState counter(c.seed);
    for (int step = 0; step < c.steps; ++step) counter.Advance();
    EXPECT_EQ(state.value(), counter.value());
  }
}

// Replays the raw generator: a range draw over 0..29 keeps the last two digits
// and retries above 29; the list takes each first occurrence and the draw stops
// at the k-th one. So the range draws made are k plus the repeats, and nothing
// is drawn after the last acceptance. Which value a dropped repeat passes on as
// the previous one cannot be seen here: it only matters above 32768.
TEST(DistinctDrawTest, TakesFirstOccurrencesInDrawOrderAcrossSeeds) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    for (const int count : {1, 2, 3, 8, 30}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", count " << count);
      random::GeneratorState replayState(seed);
      random::RandomSource replay(replayState);
      std::vector<int> expected;
      while (expected.size() < static_cast<std::size_t>(count)) {
        const int value = replay.NextRandom() % 100;
        if (value > 29) continue;
        if (std::ranges::find(expected, value) == expected.end()) expected.push_back(value);
      }

      random::GeneratorState state(seed);
      random::RandomSource rng(state);
      const ChromosomeList list = Draw(rng, count);
      ASSERT_EQ(ToVector(list), expected);
      ASSERT_EQ(state.value(), replayState.value());
    }
  }
}

// Any population size: the draws range over its indices, above 32768 through
// the two-step draw, and a count of 0 draws nothing. Refilling a list gives
// the same result as a fresh one.
TEST(DistinctDrawTest, DrawsOverAnyPopulationSize) {
  for (const int populationSize : {2, 7, 500, 40000}) {
    SCOPED_TRACE(populationSize);
    random::GeneratorState state(99);
    random::RandomSource rng(state);
    ChromosomeList list(populationSize);
    DrawDistinctChromosomes(rng, populationSize, 0, list);
    EXPECT_EQ(list.size(), 0U);
    EXPECT_EQ(state.value(), 99U);
    const int count = std::min(populationSize, 50);
    DrawDistinctChromosomes(rng, populationSize, count, list);
    std::vector<int> indices = ToVector(list);
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(count));
    for (const int index : indices) {
      EXPECT_GE(index, 0);
      EXPECT_LT(index, populationSize);
    }
    std::ranges::sort(indices);
    EXPECT_EQ(std::ranges::adjacent_find(indices), indices.end());

    random::GeneratorState again(state.value());
    random::RandomSource replay(again);
    DrawDistinctChromosomes(rng, populationSize, count, list);
    EXPECT_EQ(ToVector(list), ToVector(Draw(replay, count, populationSize)));
  }
}

// The stamped list against the scan it replaced: the same accepted indices in
// the same order and the same generator state after, over population sizes on
// both sides of the two-step draw. One list per size is refilled by every
// draw, so an index stamped by an earlier draw must not count as a repeat.
TEST(DistinctDrawTest, AcceptsWhatTheScanAccepts) {
  struct Case {
    int populationSize;
    std::vector<int> counts;
  };
  const Case kCases[] = {
      {1, {0, 1}},
      {2, {1, 2, 0, 2}},
      {30, {0, 1, 3, 8, 29, 30, 2}},
      {101, {1, 50, 101, 7}},
      {32769, {1, 2, 300}},  // the first size drawn in two steps
      {100000, {30, 400}},
  };
  for (const Case& c : kCases) {
    ChromosomeList list(c.populationSize);
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      for (const int count : c.counts) {
        SCOPED_TRACE(testing::Message() << "population " << c.populationSize << ", seed " << seed
                                        << ", count " << count);
        random::GeneratorState expectedState(seed * 7919U + static_cast<std::uint32_t>(count));
        random::RandomSource scan(expectedState);
        const std::vector<int> expected =
            test_support::reference::DrawDistinctByScan(scan, c.populationSize, count);
        random::GeneratorState state(seed * 7919U + static_cast<std::uint32_t>(count));
        random::RandomSource rng(state);
        DrawDistinctChromosomes(rng, c.populationSize, count, list);
        ASSERT_EQ(ToVector(list), expected);
        ASSERT_EQ(state.value(), expectedState.value());
      }
    }
  }
}

}  // namespace
}  // namespace gep::operators
