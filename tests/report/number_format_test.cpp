#include "report/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/reference_format.hpp"

namespace gep::report {
namespace {

TEST(AppendGeneralTest, FormatsLikeTheReportAlwaysHas) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case kCases[] = {
      {12.3456789, 7, "12.34568"},
      {523.4567891, 7, "523.4568"},
      {0.0, 7, "0"},
      {1000.0, 7, "1000"},
      {999.99995, 7, "1000"},
      {412.5031, 7, "412.5031"},
      {0.044, 6, "0.044"},
      {100.0, 6, "100"},
      {1523.4, 6, "1523.4"},
      {7156.65, 6, "7156.65"},
      {0.0001, 7, "0.0001"},
      {5e-05, 7, "5e-005"},
      {4.999999e-05, 7, "4.999999e-005"},
      {1e10, 6, "1e+010"},
      {1234567.0, 6, "1.23457e+006"},
      {1.5e-120, 7, "1.5e-120"},
      {-2.5e-07, 6, "-2.5e-007"},
      {123456.0, 6, "123456"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text;
    AppendGeneral(text, c.value, c.digits);
    EXPECT_EQ(text, c.text);
  }
}

// The integer rounding that prints most values must give the library's bytes
// for every value and precision: values spread over every decade the fast path
// takes and around its edges, exact ties at the last kept digit (rounded to
// even), values that carry into the next decade, and random bit patterns.
TEST(AppendGeneralTest, MatchesTheLibraryConversionForEveryValue) {
  std::mt19937_64 engine(20261212);
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                std::nextafter(1e-4, 0.0),
                                9.9999995e-5,
                                1e9,
                                std::nextafter(1e9, 0.0),
                                999999.5,
                                9999999.5,
                                1234566.5,
                                1234567.5,
                                0.5,
                                2.5,
                                0.125,
                                1000.0,
                                999.99995,
                                99.999995};
  std::uniform_real_distribution<double> exponent(-6.0, 11.0);
  std::uniform_int_distribution<std::uint64_t> bits(0, ~std::uint64_t{0});
  for (int i = 0; i < 25000; ++i) {
    values.push_back(std::pow(10.0, exponent(engine)));
    // A short decimal such as 308.6815 or 0.00125, and a tie just at its end.
    const double decimal = static_cast<double>(bits(engine) % 100000000U) /
                           std::pow(10.0, static_cast<int>(bits(engine) % 12U));
    values.push_back(decimal);
    values.push_back(std::ldexp(std::floor(std::ldexp(decimal, 20)) + 0.5, -20));
    values.push_back(std::bit_cast<double>((bits(engine) & 0x000FFFFFFFFFFFFFU) |
                                           ((std::uint64_t{1005} + bits(engine) % 50U) << 52U)));
  }
  for (const double value : values) {
    for (const double signedValue : {value, -value}) {
      for (int digits = 1; digits <= 10; ++digits) {
        std::string fast;
        std::string literal;
        AppendGeneral(fast, signedValue, digits);
        test_support::reference::AppendGeneral(literal, signedValue, digits);
        ASSERT_EQ(fast, literal) << std::hexfloat << signedValue << " digits " << digits;
      }
    }
  }
}

TEST(AppendPaddedTest, RightAlignsAndNeverCuts) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* padded;
  };
  constexpr Case kCases[] = {{"7", 2, " 7"},
                             {"12", 2, "12"},
                             {"-9.4326", 7, "-9.4326"},
                             {"2.455", 7, "  2.455"},
                             {"123", 2, "123"}};
  for (const Case& c : kCases) {
    std::string line;
    AppendPadded(line, c.text, c.width);
    EXPECT_EQ(line, c.padded);
  }
}

}  // namespace
}  // namespace gep::report
