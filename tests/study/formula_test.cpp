#include "study/formula.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gep::study {
namespace {

TEST(FormulaTest, WritesGenesInInfixWithOnlyTheNeededParentheses) {
  struct Case {
    const char* gene;
    const char* formula;
  };
  constexpr Case kCases[] = {
      {"aaaaaaaaaaaaa", "a"},
      {"-a/a*aaaaaaaa", "a-a/(a*a)"},  // the level-order example: a - (a / (a * a))
      {"*+-aaaaaaaaaa", "(a+a)*(a-a)"},
      {"-a-aaaaaaaaaa", "a-(a-a)"},
      {"******aaaaaaa", "a*a*a*a*a*a*a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(GeneFormula(c.gene), c.formula);
  }
  EXPECT_EQ(ChromosomeFormula("+aaaaaaaaaaaa*aaaaaaaaaaaaaaaaaaaaaaaaa"), "(a+a) + a*a + a");
}

TEST(FormulaTest, CollectsLikeTermsOfTheGenesSum) {
  struct Case {
    const char* chromosome;
    SimplifiedKind kind;
    const char* text;
  };
  const Case kCases[] = {
      // The best of run of seed 1: exactly the target function.
      {"**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa", SimplifiedKind::kPolynomial,
       "a^4 + a^3 + a^2 + a"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kPolynomial, "3*a"},
      {"-aaaaaaaaaaaa-aaaaaaaaaaaa-aaaaaaaaaaaa", SimplifiedKind::kPolynomial, "0"},
      // (a*a)/a cancels to a.
      {"/*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kPolynomial, "3*a"},
      {"-a*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kPolynomial, "-a^2 + 3*a"},
      // a - a/a, a/(a+a), a - a: a - 1/2.
      {"-a/aaaaaaaaaa/a+aaaaaaaaaa-aaaaaaaaaaaa", SimplifiedKind::kPolynomial, "a - 1/2"},
      {"/a+aaaaaaaaaa/a+aaaaaaaaaa/a+aaaaaaaaaa", SimplifiedKind::kPolynomial, "3/2"},
      // 1 + 1/2 + 1/a
      {"/aaaaaaaaaaaa/a+aaaaaaaaaa/a*aaaaaaaaaa", SimplifiedKind::kRational, "(3*a + 2)/(2*a)"},
      // 1/a + a + a
      {"/a*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kRational, "(2*a^2 + 1)/a"},
      // (a - a*a)/(a*a): the common factor a cancels.
      {"/-*a*aaaaaaaa-aaaaaaaaaaaa-aaaaaaaaaaaa", SimplifiedKind::kRational, "(-a + 1)/a"},
      {"/a-aaaaaaaaaa+aaaaaaaaaaaa*a/aaaaaaaaaa", SimplifiedKind::kDividesByZero, ""},
      {"Qaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kNotRational, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const SimplifiedFormula simplified = SimplifyChromosome(c.chromosome);
    EXPECT_EQ(simplified.kind, c.kind);
    EXPECT_EQ(simplified.text, c.text);
  }
}

}  // namespace
}  // namespace gep::study
