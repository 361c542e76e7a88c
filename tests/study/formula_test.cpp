#include "study/formula.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "random/generator.hpp"
#include "study/score.hpp"
#include "support/report_files.hpp"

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
      {"******aaaaaaa", "a*a*(a*a)*(a*a*a)"},  // the tree's own grouping, as it computes
      {"*a/aaaaaaaaaa", "a*(a/a)"},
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

// Reads back the simplified form at a given a: integers, a, ^, *, /, + and -
// with parentheses, products and quotients left to right.
class FormText {
 public:
  FormText(std::string_view text, long double a) : text_(text), a_(a) {}
  long double Value() {
    long double value = Sum();
    EXPECT_EQ(position_, text_.size()) << text_;
    return value;
  }

 private:
  char Peek() {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    return position_ < text_.size() ? text_[position_] : '\0';
  }
  long double Sum() {
    long double value = Peek() == '-' ? (++position_, -Product()) : Product();
    for (char op = Peek(); op == '+' || op == '-'; op = Peek()) {
      ++position_;
      value = op == '+' ? value + Product() : value - Product();
    }
    return value;
  }
  long double Product() {
    long double value = Power();
    for (char op = Peek(); op == '*' || op == '/'; op = Peek()) {
      ++position_;
      value = op == '*' ? value * Power() : value / Power();
    }
    return value;
  }
  long double Power() {
    const long double base = Atom();
    if (Peek() != '^') return base;
    ++position_;
    return std::pow(base, Atom());
  }
  long double Atom() {
    const char c = Peek();
    if (c == '(') {
      ++position_;
      const long double value = Sum();
      EXPECT_EQ(Peek(), ')');
      ++position_;
      return value;
    }
    if (c == 'a') {
      ++position_;
      return a_;
    }
    long double value = 0;
    while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
      value = value * 10 + (text_[position_++] - '0');
    }
    return value;
  }

  std::string_view text_;
  long double a_;
  std::size_t position_ = 0;
};

// The simplified form of thousands of random chromosomes takes, at every
// fitness case, the value the program computes for the chromosome.
TEST(FormulaTest, SimplifiedFormAgreesWithTheEvaluation) {
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    random::GeneratorState generator(seed);
    random::RandomSource rng(generator);
    test_support::NoReopener reopener;
    std::array<std::int32_t, genome::kPopulationCodeCount> codes{};
    std::array<char, genome::kPopulationCodeCount> symbols{};
    genome::GenerateInitialPopulation(rng, reopener, genome::RunParameters{}, genome::SymbolSet{},
                                      codes, symbols);
    for (std::size_t row = 0; row < static_cast<std::size_t>(genome::kPopulationSize); ++row) {
      const std::string chromosome(symbols.data() + row * genome::kChromosomeLength,
                                   genome::kChromosomeLength);
      SCOPED_TRACE(chromosome);
      const SimplifiedFormula simplified = SimplifyChromosome(chromosome);
      const ChromosomeScore score = ScoreChromosome(chromosome);
      if (simplified.kind == SimplifiedKind::kDividesByZero) {
        EXPECT_FALSE(score.viable);
        continue;
      }
      ASSERT_NE(simplified.kind, SimplifiedKind::kNotRational);
      if (!score.viable) continue;  // a divisor that is zero only at some case
      for (std::size_t k = 0; k < cases.size(); ++k) {
        const long double expected = score.linkedValues[k];
        const long double actual = FormText(simplified.text, cases[k].a).Value();
        EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
                    1e-6 * (1.0 + std::fabs(static_cast<double>(expected))))
            << simplified.text << " at a = " << cases[k].a;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 900);  // of 1200; the others are not viable
}

}  // namespace
}  // namespace gep::study
