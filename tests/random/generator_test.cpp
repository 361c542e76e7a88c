#include "random/generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/reference_draw.hpp"

namespace gep::random {
namespace {

TEST(GeneratorTest, SeedOneGivesTheKnownSequence) {
  GeneratorState state(1);
  RandomSource rng(state);
  for (const int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(rng.NextRandom(), expected);
}

TEST(GeneratorTest, SourcesOverOneStateShareOneSequence) {
  GeneratorState state(1);
  RandomSource first(state);
  RandomSource second(state);
  EXPECT_EQ(first.NextRandom(), 41);
  EXPECT_EQ(second.NextRandom(), 18467);
  EXPECT_EQ(first.NextRandom(), 6334);
}

// Each row starts from seed 1; `steps` is how many generator steps the draw takes.
TEST(DrawInRangeTest, KeepsTrailingDigitsAndRedraws) {
  struct Case {
    int lo;
    int hi;
    int expected;
    int steps;
  };
  constexpr Case kCases[] = {
      {1, 4, 1, 1},              // 41 -> 1
      {0, 29, 0, 4},             // 41, 67, 34 rejected; 26500 -> 00
      {1, 1170, 41, 1},          // 41 kept whole by the four-digit variant
      {100, 999, 467, 2},        // 41 rejected; 18467 -> 467
      {5000, 9999, 8467, 2},     // 0041 rejected; 18467 -> 8467
      {10000, 32768, 18467, 2},  // raw values: 41 rejected
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    GeneratorState state(1);
    RandomSource rng(state);
    EXPECT_EQ(rng.DrawInRange(c.lo, c.hi, 0), c.expected);
    GeneratorState counter(1);
    for (int step = 0; step < c.steps; ++step) counter.Advance();
    EXPECT_EQ(state.value(), counter.value());
  }
}

// Above 32768 two raw values make one of 30 bits: 41 * 32768 + 18467 =
// 1361955, and 1 + 1361955 mod 39000 = 35956. prev has no say.
TEST(DrawInRangeTest, AboveRawLimitCombinesTwoSteps) {
  for (const int previous : {0, 1234}) {
    GeneratorState state(1);
    RandomSource rng(state);
    EXPECT_EQ(rng.DrawInRange(1, 39000, previous), 35956);
    GeneratorState counter(1);
    counter.Advance();
    counter.Advance();
    EXPECT_EQ(state.value(), counter.value());
  }
}

TEST(DrawInRangeTest, SingleValueRangeWaitsForItsDigit) {
  GeneratorState state(1);
  RandomSource rng(state);
  // 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705: the
  // first raw value ending in 5 is the eleventh.
  EXPECT_EQ(rng.DrawInRange(5, 5, 0), 5);
  GeneratorState counter(1);
  for (int step = 0; step < 11; ++step) counter.Advance();
  EXPECT_EQ(state.value(), counter.value());
}

TEST(DrawInRangeTest, StaysWithinBoundsAcrossVariants) {
  GeneratorState state(12345);
  RandomSource rng(state);
  struct Range {
    int lo;
    int hi;
  };
  constexpr Range kRanges[] = {{0, 29}, {1, 5}, {1, 38}, {33, 38}, {1, 300}, {1, 1170}, {0, 32768}};
  for (const Range& range : kRanges) {
    for (int i = 0; i < 2000; ++i) {
      const int value = rng.DrawInRange(range.lo, range.hi, 0);
      ASSERT_GE(value, range.lo);
      ASSERT_LE(value, range.hi);
    }
  }
}

// The state one step before `state`: the multiplier is odd, so the step can be
// undone with its inverse modulo 2^32.
std::uint32_t PreviousState(std::uint32_t state) {
  std::uint32_t inverse = 214013U;
  for (int i = 0; i < 5; ++i) inverse *= 2U - 214013U * inverse;
  return (state - 2531011U) * inverse;
}

// Every raw value from 0 to 32767 is put in front of each variant (its whole
// range accepts any reduced value), so the direct remainder meets the chain of
// conditional reductions on all of them.
TEST(DrawInRangeTest, DirectRemainderMatchesTheReductionChainForEveryRawValue) {
  constexpr int kHighest[] = {9, 99, 999, 9999};
  for (int digits = 1; digits <= 4; ++digits) {
    const int hi = kHighest[digits - 1];
    for (int raw = 0; raw < 32768; ++raw) {
      GeneratorState state(PreviousState(static_cast<std::uint32_t>(raw) << 16U));
      RandomSource rng(state);
      ASSERT_EQ(rng.DrawInRange(0, hi, 0), test_support::reference::ReduceByChain(raw, digits))
          << "raw " << raw << ", " << digits << " digits";
      ASSERT_EQ(state.value(), static_cast<std::uint32_t>(raw) << 16U);
    }
  }
}

// A value in the last, incomplete run of n values is drawn again, two more
// steps: over 0 .. 2^29 (n = 2^29 + 1) a first raw value of 32767 always lands there.
TEST(DrawInRangeTest, AboveRawLimitRedrawsTheIncompleteRun) {
  GeneratorState state(PreviousState(32767U << 16U));
  RandomSource rng(state);
  GeneratorState replayState(state.value());
  RandomSource replay(replayState);
  const int value = rng.DrawInRange(0, 1 << 29, 0);
  EXPECT_EQ(value, test_support::reference::DrawInRange(replay, 0, 1 << 29, 0));
  EXPECT_EQ(state.value(), replayState.value());
  int steps = 0;
  for (GeneratorState counter(PreviousState(32767U << 16U)); counter.value() != state.value();
       counter.Advance()) {
    ++steps;
  }
  EXPECT_GE(steps, 4);
  EXPECT_EQ(steps % 2, 0);
}

// 100000 draws over a wide range reach both ends and fill it evenly: counts
// per value over 1000 values, and per block of 1000 over 1 .. 39000, stay
// within a chi-square bound six standard deviations above its mean.
TEST(DrawInRangeTest, AboveRawLimitIsRoughlyUniform) {
  struct Case {
    int lo;
    int hi;
    int binWidth;
  };
  constexpr Case kCases[] = {{40000, 40999, 1}, {1, 39000, 1000}};
  constexpr int kDraws = 100000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    GeneratorState state(117);
    RandomSource rng(state);
    const int binCount = (c.hi - c.lo + 1) / c.binWidth;
    std::vector<int> counts(static_cast<std::size_t>(binCount), 0);
    int lowest = c.hi;
    int highest = c.lo;
    for (int draw = 0; draw < kDraws; ++draw) {
      const int value = rng.DrawInRange(c.lo, c.hi, 0);
      ASSERT_GE(value, c.lo);
      ASSERT_LE(value, c.hi);
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
      ++counts[static_cast<std::size_t>((value - c.lo) / c.binWidth)];
    }
    EXPECT_EQ(lowest, c.lo);
    EXPECT_EQ(highest, c.hi);
    const double expected = static_cast<double>(kDraws) / binCount;
    double chiSquare = 0.0;
    for (const int count : counts) {
      EXPECT_GT(count, 0);
      chiSquare += (count - expected) * (count - expected) / expected;
    }
    const double degrees = binCount - 1;
    EXPECT_LT(chiSquare, degrees + 6.0 * std::sqrt(2.0 * degrees));
  }
}

// Many draws over ranges of every variant, chained as the program chains them:
// the same values and the same generator state as the literal draw.
TEST(DrawInRangeTest, MatchesTheLiteralDrawStepForStep) {
  struct Range {
    int lo;
    int hi;
  };
  constexpr Range kRanges[] = {{0, 0},    {5, 5},      {1, 4},         {0, 9},     {0, 29},
                               {1, 38},   {33, 38},    {1, 300},       {0, 999},   {1, 1170},
                               {0, 1169}, {999, 9999}, {10000, 32768}, {0, 32768}, {4, 40000}};
  for (const std::uint32_t seed : {1U, 117U, 4000000000U}) {
    GeneratorState fastState(seed);
    GeneratorState literalState(seed);
    RandomSource fast(fastState);
    RandomSource literal(literalState);
    int previous = 7;
    for (int i = 0; i < 3000; ++i) {
      for (const Range& range : kRanges) {
        const int expected =
            test_support::reference::DrawInRange(literal, range.lo, range.hi, previous);
        previous = fast.DrawInRange(range.lo, range.hi, previous);
        ASSERT_EQ(previous, expected);
        ASSERT_EQ(fastState.value(), literalState.value());
      }
    }
  }
}

}  // namespace
}  // namespace gep::random
