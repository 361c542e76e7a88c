#include "tuning/tune.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/tunable_chromosomes.hpp"

namespace gep::tuning {
namespace {

using test_support::CasesOfA;
using test_support::Spread;
using test_support::Tunable;

using Constants = std::vector<std::vector<double>>;

std::vector<std::vector<std::uint64_t>> Bits(const Constants& constants) {
  std::vector<std::vector<std::uint64_t>> bits;
  for (const auto& gene : constants) {
    bits.emplace_back();
    for (const double constant : gene)
      bits.back().push_back(std::bit_cast<std::uint64_t>(constant));
  }
  return bits;
}

// Summed as the chromosome below sums it, so its own constants hit it exactly.
double Polynomial(double a) { return 3.39 * (a * (a * a)) + 2.12 * (a * a) + 1.78 * a; }

// c0 a^3 + c1 a^2 + c2 a, three genes of head 5 linked by addition; each gene's
// second constant is read by no `?`.
TunableChromosome PolynomialShape(double cube, double square, double linear) {
  return Tunable({"*?*a*aaaaaa000000", "*?*aaaaaaaa000000", "*?aaaaaaaaa000000"},
                 {{cube, 99.0}, {square, 99.0}, {linear, 99.0}}, 5);
}

TEST(TuneTest, RecoversTheConstantsOfAFormulaOfTheRightShape) {
  struct Case {
    const char* formula;
    TunableChromosome start;
    double (*target)(double);
    double low;  // the cases' `a` spread over [low, high]
    double high;
    Constants expected;  // the unread constants as they were
    int iterations;
  };
  const Case kCases[] = {
      {"3.39a^3 + 2.12a^2 + 1.78a",
       PolynomialShape(1.0, -1.0, 0.5),
       Polynomial,
       -2.0,
       2.0,
       {{3.39, 99.0}, {2.12, 99.0}, {1.78, 99.0}},
       10},
      {"1.7 exp(-0.6a)",
       Tunable({"*?E*?aaaaaa010000"}, {{1.0, 0.1}}, 5),
       [](double a) { return 1.7 * std::exp(-0.6 * a); },
       0.0,
       4.0,
       {{1.7, -0.6}},
       30},
      // Steps to c0 > 1 on the way are rejected, and shorter ones taken.
      {"sqrt(a - 0.99)",
       Tunable({"Q-a?a000"}, {{0.0}}, 2),
       [](double a) { return std::sqrt(a - 0.99); },
       1.0,
       3.0,
       {{0.99}},
       20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.formula);
    const genome::CaseTable cases = CasesOfA(Spread(c.low, c.high, 20), c.target);
    const TuningResult result = Tune(c.start, cases, {c.iterations});
    ASSERT_TRUE(result.improved);
    ASSERT_EQ(result.constants.size(), c.expected.size());
    for (std::size_t gene = 0; gene < c.expected.size(); ++gene) {
      ASSERT_EQ(result.constants[gene].size(), c.expected[gene].size());
      for (std::size_t i = 0; i < c.expected[gene].size(); ++i) {
        EXPECT_NEAR(result.constants[gene][i], c.expected[gene][i], 1e-9);
      }
    }
  }
}

TEST(TuneTest, LeavesTheConstantsNoExpressedQuestionMarkReads) {
  TunableChromosome chromosome = PolynomialShape(1.0, -1.0, 0.5);
  // a - a: a fourth gene whose constants no `?` reads, and one in its unexpressed tail.
  chromosome.geneExpressions.push_back("-aaaa?aaaaa000000");
  chromosome.constants.push_back({0.25, -0.0});
  const genome::CaseTable cases = CasesOfA(Spread(-2.0, 2.0, 20), Polynomial);
  const TuningResult result = Tune(chromosome, cases, {10});
  ASSERT_TRUE(result.improved);
  ASSERT_EQ(result.constants.size(), 4U);
  EXPECT_EQ(Bits({result.constants[3]}), Bits({{0.25, -0.0}}));
  for (std::size_t gene = 0; gene < 3; ++gene) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result.constants[gene][1]),
              std::bit_cast<std::uint64_t>(99.0));
  }
}

TEST(TuneTest, LeavesEveryConstantAsItIsWhenItCannotTune) {
  struct Case {
    const char* why;
    TunableChromosome chromosome;
    int caseCount;
    int iterations;
  };
  const Case kCases[] = {
      {"no `?` is expressed", Tunable({"+aaaa?aaaaa000000"}, {{2.0}}, 5), 20, 10},
      // ln(c0 a) with c0 < 0.
      {"a value at the start is not finite", Tunable({"L*?aaaaaaaa000000"}, {{-1.0}}, 5), 20, 10},
      {"no iterations", PolynomialShape(1.0, -1.0, 0.5), 20, 0},
      {"fewer cases than constants", PolynomialShape(1.0, -1.0, 0.5), 2, 10},
      {"nothing left to improve", PolynomialShape(3.39, 2.12, 1.78), 20, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const genome::CaseTable cases = CasesOfA(Spread(0.5, 2.0, c.caseCount), Polynomial);
    const TuningResult result = Tune(c.chromosome, cases, {c.iterations});
    EXPECT_FALSE(result.improved);
    EXPECT_EQ(Bits(result.constants), Bits(c.chromosome.constants));
  }
}

TEST(TuneTest, GivesTheSameBitsEveryTime) {
  // Three steps short of convergence, so every bit of the path counts.
  const TunableChromosome chromosome = Tunable({"*?E*?aaaaaa010000"}, {{1.0, 0.1}}, 5);
  const genome::CaseTable cases =
      CasesOfA(Spread(0.0, 4.0, 20), [](double a) { return 1.7 * std::exp(-0.6 * a); });
  const TuningResult first = Tune(chromosome, cases, {3});
  const TuningResult second = Tune(chromosome, cases, {3});
  ASSERT_TRUE(first.improved);
  EXPECT_EQ(Bits(first.constants), Bits(second.constants));
}

}  // namespace
}  // namespace gep::tuning
