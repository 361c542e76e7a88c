#include "genome/fitness_case.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace gep::genome {
namespace {

// The target printed as the report header prints it: %g, 6 significant digits.
std::string SixDigits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

TEST(FitnessCaseTest, CasesAreTheFixedTableInOrder) {
  struct Case {
    double a;
    const char* printedTarget;
  };
  constexpr Case kCases[] = {{2.455, "59.6034"},   {-9.4326, "7156.65"}, {-6.6773, "1728.13"},
                             {1.2794, "7.68979"},  {-3.8569, "174.931"}, {1.5304, "12.9425"},
                             {-6.0212, "1126.35"}, {3.0407, "125.886"},  {5.9687, "1523.4"},
                             {-2.2792, "18.0611"}};
  const FitnessCases cases = MakeFitnessCases();
  ASSERT_EQ(cases.size(), std::size(kCases));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cases[k].a, kCases[k].a);
    EXPECT_EQ(SixDigits(cases[k].target), kCases[k].printedTarget);
    EXPECT_NEAR(cases[k].target, std::stod(kCases[k].printedTarget),
                1e-5 * std::abs(cases[k].target));
  }
}

// f(a) = ((pow(a, 4) + pow(a, 3)) + pow(a, 2)) + a: the powers by the library's
// pow and the sums in this order, to the last bit.
TEST(FitnessCaseTest, TargetsFollowTheFormulaInItsOrder) {
  for (const FitnessCase& fitnessCase : MakeFitnessCases()) {
    SCOPED_TRACE(fitnessCase.a);
    const double a = fitnessCase.a;
    const double expected = ((std::pow(a, 4.0) + std::pow(a, 3.0)) + std::pow(a, 2.0)) + a;
    EXPECT_EQ(fitnessCase.target, expected);
  }
}

TEST(FitnessCaseTest, KnownTargetToTheLastBit) {
  // Case 1 to the last bit.
  EXPECT_EQ(MakeFitnessCases()[1].target, 7156.648220541783);
}

TEST(FitnessCaseTest, OverflowLimitIsPositiveInfinity) {
  const double limit = ComputeOverflowLimit();
  EXPECT_TRUE(std::isinf(limit));
  EXPECT_GT(limit, 0.0);
  EXPECT_EQ(limit, std::numeric_limits<double>::infinity());
  EXPECT_NE(-std::numeric_limits<double>::infinity(), limit);
}

}  // namespace
}  // namespace gep::genome
