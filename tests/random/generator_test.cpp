#include "random/generator.hpp"

#include <gtest/gtest.h>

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

TEST(DrawInRangeTest, AboveRawLimitReturnsPreviousWithoutDrawing) {
  GeneratorState state(1);
  RandomSource rng(state);
  EXPECT_EQ(rng.DrawInRange(0, 32769, 1234), 1234);
  EXPECT_EQ(state.value(), 1U);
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

}  // namespace
}  // namespace gep::random
