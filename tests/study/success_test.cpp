#include "study/success.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gep::study {
namespace {

TEST(IntervalTest, MatchesWorkedValues) {
  // At 0 or n successes the exact interval has a closed form: the open bound
  // is 1 - 0.025^(1/n) (or its mirror). The other exact bounds were found by
  // bisection on the binomial distribution function, the Wilson bounds from
  // the score formula with z = 1.959964, both by hand.
  const double closedForm = 1.0 - std::pow(0.025, 1.0 / 10.0);
  struct Case {
    std::uint64_t successes, trials;
    double exactLower, exactUpper, wilsonLower, wilsonUpper, tolerance;
  };
  const Case kCases[] = {
      {0, 10, 0.0, closedForm, 0.0, 0.2775, 1e-4},
      {10, 10, 1.0 - closedForm, 1.0, 0.7225, 1.0, 1e-4},
      {10, 20, 0.2720, 0.7280, 0.2993, 0.7007, 1e-4},
      {1, 1000, 0.0000253, 0.0055589, 0.0001765, 0.0056426, 1e-6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.successes << " of " << c.trials);
    const Interval exact = ClopperPearsonInterval(c.successes, c.trials);
    const Interval wilson = WilsonInterval(c.successes, c.trials);
    EXPECT_NEAR(exact.lower, c.exactLower, c.tolerance);
    EXPECT_NEAR(exact.upper, c.exactUpper, c.tolerance);
    EXPECT_NEAR(wilson.lower, c.wilsonLower, c.tolerance);
    EXPECT_NEAR(wilson.upper, c.wilsonUpper, c.tolerance);
  }
  // The closed-form ends are exact, not merely close.
  EXPECT_EQ(ClopperPearsonInterval(0, 10).lower, 0.0);
  EXPECT_EQ(ClopperPearsonInterval(10, 10).upper, 1.0);
  const Interval none = ClopperPearsonInterval(0, 0);
  EXPECT_EQ(none.lower, 0.0);
  EXPECT_EQ(none.upper, 1.0);
}

TEST(EffortTest, MatchesAWorkedStudy) {
  // 100 runs: 10 solved in generation 4, 30 in 9, 20 in 19, 40 never.
  //   P(4) = 0.1: R = ceil(4.60517 / 0.10536) = ceil(43.71) = 44, I = 30 * 5 * 44 = 6600
  //   P(9) = 0.4: R = ceil(4.60517 / 0.51083) = ceil(9.015) = 10, I = 30 * 10 * 10 = 3000
  //   P(19) = 0.6: R = ceil(4.60517 / 0.91629) = ceil(5.026) = 6, I = 30 * 20 * 6 = 3600
  std::vector<std::uint64_t> solvedAt(50, 0);
  solvedAt[4] = 10;
  solvedAt[9] = 30;
  solvedAt[19] = 20;
  const std::vector<double> p = CumulativeSuccess(solvedAt, 100);
  ASSERT_EQ(p.size(), 50U);
  EXPECT_EQ(p[3], 0.0);
  EXPECT_EQ(p[4], 0.1);
  EXPECT_EQ(p[8], 0.1);
  EXPECT_EQ(p[9], 0.4);
  EXPECT_EQ(p[49], 0.6);
  EXPECT_EQ(IndividualsToProcess(3, p[3], 30), std::nullopt);
  EXPECT_EQ(IndividualsToProcess(4, p[4], 30), 6600U);
  EXPECT_EQ(IndividualsToProcess(8, p[8], 30), 11880U);  // 30 * 9 * 44
  EXPECT_EQ(IndividualsToProcess(9, p[9], 30), 3000U);
  EXPECT_EQ(IndividualsToProcess(19, p[19], 30), 3600U);
  const auto effort = ComputationalEffort(p, 30);
  ASSERT_TRUE(effort.has_value());
  EXPECT_EQ(effort->individuals, 3000U);
  EXPECT_EQ(effort->generation, 9);
}

TEST(EffortTest, CertainSuccessNeedsOneRunAndNoSuccessHasNoEffort) {
  std::vector<std::uint64_t> solvedAt(50, 0);
  solvedAt[2] = 7;
  const auto allSolved = ComputationalEffort(CumulativeSuccess(solvedAt, 7), 30);
  ASSERT_TRUE(allSolved.has_value());
  EXPECT_EQ(allSolved->individuals, 30U * 3U * 1U);
  EXPECT_EQ(allSolved->generation, 2);
  EXPECT_EQ(RunsRequired(1.0), 1U);
  EXPECT_EQ(ComputationalEffort(CumulativeSuccess(std::vector<std::uint64_t>(50, 0), 10), 30),
            std::nullopt);
}

TEST(EffortTest, TiesGoToTheEarliestGeneration) {
  // P(0) = 0.5 gives I(0) = 30 * 1 * 7 = 210; P(1) = 0.8 gives I(1) = 30 * 2 * 3 = 180;
  // P(2) = 0.9 gives R = ceil(1.9999999999999996) = 2 and I(2) = 30 * 3 * 2 = 180 again;
  // P(5) = 1 gives 30 * 6 * 1 = 180 once more.
  const std::vector<double> p = {0.5, 0.8, 0.9, 0.9, 0.9, 1.0};
  const auto effort = ComputationalEffort(p, 30);
  ASSERT_TRUE(effort.has_value());
  EXPECT_EQ(effort->individuals, 180U);
  EXPECT_EQ(effort->generation, 1);
}

}  // namespace
}  // namespace gep::study
