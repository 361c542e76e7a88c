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

// f(a) = ((pow(a, 4) + pow(a, 3)) + pow(a, 2)) + a to the last bit. Summing
// from the right changes cases 2, 3 and 6; multiplying instead of the library's
// pow changes cases 0 and 2.
TEST(FitnessCaseTest, TargetsAreExactToTheLastBit) {
  constexpr double kTargets[] = {
      0x1.dcd3c448af466p+5, 0x1.bf4a5f1c80b8ep+12, 0x1.b00893586d11bp+10, 0x1.ec2593de2af11p+2,
      0x1.5ddc727d8cb2dp+7, 0x1.9e289aa65ff76p+3,  0x1.1996675949a6dp+10, 0x1.f78b90cc9be85p+6,
      0x1.7cd98895d342p+10, 0x1.20fa60bd2b9e4p+4};
  const FitnessCases cases = MakeFitnessCases();
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cases[k].target, kTargets[k]);
  }
}

TEST(FitnessCaseTest, OverflowLimitIsPositiveInfinity) {
  EXPECT_EQ(ComputeOverflowLimit(), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace gep::genome
