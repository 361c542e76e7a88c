#include "study/formula.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/target_formula.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "random/generator.hpp"
#include "study/score.hpp"
#include "support/default_experiment.hpp"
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

// A head of one-argument functions makes a tree as deep as the gene is long;
// writing or simplifying it takes no stack of that depth.
TEST(FormulaTest, WritesAndSimplifiesATreeAsDeepAsItsGene) {
  constexpr std::size_t kDepth = 200000;
  const std::string roots(kDepth, 'Q');
  std::string formula;
  for (std::size_t i = 0; i < kDepth; ++i) formula += "sqrt(";
  formula += "a" + std::string(kDepth, ')');
  EXPECT_EQ(GeneFormula(roots + "a"), formula);
  const auto geneLength = static_cast<int>(kDepth + 1);
  EXPECT_EQ(SimplifyChromosome(roots + "a", geneLength).text, formula);
  // Negation is algebra, computed node by node: an even chain of it is the
  // terminal itself. Deep enough for a recursive reading to overflow its stack.
  constexpr std::size_t kAlgebraDepth = 50000;
  const std::string negations(kAlgebraDepth, '~');
  const auto algebraLength = static_cast<int>(kAlgebraDepth + 1);
  EXPECT_EQ(SimplifyChromosome(negations + "a", algebraLength).text, "a");
  EXPECT_EQ(SimplifyChromosome(negations + "~a", algebraLength + 1).text, "-a");
}

TEST(FormulaTest, WritesEveryFunctionAndAnyTerminals) {
  struct Case {
    const char* gene;
    const char* formula;
  };
  constexpr Case kCases[] = {
      {"+QPabab", "sqrt(a)+b^a"},     {"P-Pabcd", "(a-b)^c^d"},  // powers group from the right
      {"PPcab", "(a^b)^c"},           {"%a*bc", "a%(b*c)"},     {"*%cab", "a%b*c"},
      {"-FTxyz", "floor(x)-ceil(y)"}, {"LEz", "ln(exp(z))"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(GeneFormula(c.gene), c.formula);
  }
}

TEST(FormulaTest, WritesTheNewFunctionsAsCalls) {
  struct Case {
    const char* gene;
    const char* formula;
  };
  constexpr Case kCases[] = {
      {"MaSb", "min(a, sin(b))"},
      {"*~Iab", "neg(a)*inv(b)"},
      {"GKUa", "logistic(cube(cbrt(a)))"},
      {"X+Nabc", "max(a+b, tan(c))"},
      {"-CAab", "cos(a)-abs(b)"},
      {"RHx", "sq(tanh(x))"},
      {"*Maab", "min(a, b)*a"},
      {"PXaab", "max(a, b)^a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(GeneFormula(c.gene), c.formula);
  }
  // A linking function written as a call nests its calls, folded from the left.
  EXPECT_EQ(ChromosomeFormula("+abaa*abaaQbaaa", 5, 'M'), "min(min(a+b, a*b), sqrt(b))");
  EXPECT_EQ(ChromosomeFormula("+abaa", 5, 'X'), "a+b");
}

TEST(FormulaTest, WritesTheLogicalFunctionsAsCalls) {
  struct Case {
    const char* gene;
    const char* formula;
  };
  constexpr Case kCases[] = {
      {"&ab", "and(a, b)"},
      {"|!ab", "or(not(b), a)"},
      {"Y+Dabcd", "xor(a+b, nand(c, d))"},
      {"Wab", "nor(a, b)"},
      {"Babc", "if(a, b, c)"},
      {"Z!*Babcdef", "mux(not(a), b*c, if(d, e, f))"},
      {"*Baabcd", "if(a, b, c)*a"},  // a call binds tighter than any operator
      {"B&|Yabcde!f", "if(and(a, b), or(c, d), xor(e, not(f)))"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(GeneFormula(c.gene), c.formula);
  }
  EXPECT_EQ(ChromosomeFormula("Babcaaa+abaaaaBcbaaaa", 7, '&'),
            "and(and(if(a, b, c), a+b), if(c, b, a))");
}

// Squares, cubes, reciprocals and negations are exact algebra; any other call
// is a variable of its own, collected like one.
TEST(FormulaTest, SimplifiesTheNewFunctions) {
  struct Case {
    const char* chromosome;
    int geneLength;
    char linking;
    SimplifiedKind kind;
    const char* text;
  };
  constexpr Case kCases[] = {
      {"R+ab", 4, '+', SimplifiedKind::kPolynomial, "a^2 + 2*a*b + b^2"},
      {"Kb~b", 2, '+', SimplifiedKind::kPolynomial, "b^3 - b"},
      {"IaRa", 2, '*', SimplifiedKind::kPolynomial, "a"},
      {"I+ab", 4, '+', SimplifiedKind::kRational, "1/(a + b)"},
      {"I-aa", 4, '+', SimplifiedKind::kDividesByZero, ""},
      {"SaSa", 2, '+', SimplifiedKind::kPolynomial, "2*sin(a)"},
      {"SaSa", 2, '-', SimplifiedKind::kPolynomial, "0"},
      {"SaSb", 2, '+', SimplifiedKind::kPolynomial, "sin(a) + sin(b)"},
      {"*SCaa+aSaa", 5, '+', SimplifiedKind::kPolynomial, "cos(a)*sin(a) + a + sin(a)"},
      {"RMab", 4, '+', SimplifiedKind::kPolynomial, "min(a, b)^2"},
      {"S*aIa", 5, '+', SimplifiedKind::kPolynomial, "sin(a*inv(a))"},  // opaque inside
      {"Ga", 2, '/', SimplifiedKind::kPolynomial, "logistic(a)"},
      {"S%ab", 4, '+', SimplifiedKind::kPolynomial, "sin(a%b)"},
      {"R%ab", 4, '+', SimplifiedKind::kNotRational, ""},  // a remainder is no variable
      // The logical functions are opaque calls, never a quotient of their arguments.
      {"+BBabcabc", 9, '+', SimplifiedKind::kPolynomial, "2*if(a, b, c)"},
      {"*&Zababc", 8, '+', SimplifiedKind::kPolynomial, "and(a, b)*mux(a, b, c)"},
      {"/a!a", 4, '+', SimplifiedKind::kRational, "a/not(a)"},
      {"BabcaaBabcaa", 6, '-', SimplifiedKind::kPolynomial, "0"},
      {"B+aabc", 6, '+', SimplifiedKind::kPolynomial, "if(b+c, a, a)"},  // opaque inside
      {"aa", 1, '&', SimplifiedKind::kNotRational, ""},  // linked by a logical function
      {"SA", 2, '+', SimplifiedKind::kNotRational, ""},  // a tree cut short
      // Nineteen cubes: one term of a high power, whose factors are found term by term.
      {"KKKKKKKKKKKKKKKKKKKa", 20, '+', SimplifiedKind::kPolynomial, "a^1162261467"},
      // Twenty: a power no int holds is left unsimplified.
      {"KKKKKKKKKKKKKKKKKKKKa", 21, '+', SimplifiedKind::kNotRational, ""},
      {"*KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKaa", 41, '+', SimplifiedKind::kNotRational, ""},
      {"/KRKRKRKRKRKRKRKRKRKRKRKRKRKRKRKRKRKRKRaa", 41, '+', SimplifiedKind::kPolynomial,
       "a^1161737179"},
      // A head of 16 whose greatest common divisors took six minutes: its expansion passes
      // the budget, and the answer comes at once.
      {"R/IR-/b/RIK++c~Kabcaccaaaabbaccab", 33, '+', SimplifiedKind::kTooLarge, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const SimplifiedFormula simplified = SimplifyChromosome(c.chromosome, c.geneLength, c.linking);
    EXPECT_EQ(simplified.kind, c.kind);
    EXPECT_EQ(simplified.text, c.text);
  }
}

// Other links fold from the left, f(f(g0, g1), g2), every operation gene in
// parentheses; addition keeps the program's own layout.
TEST(FormulaTest, LinksGenesByTheLinkingFunction) {
  struct Case {
    const char* chromosome;
    char linking;
    const char* formula;
  };
  constexpr Case kCases[] = {
      {"+abaa*abaaQbaaa", '*', "(a+b) * (a*b) * sqrt(b)"},
      {"+abaa*abaaQbaaa", '+', "(a+b) + a*b + sqrt(b)"},
      {"-abaabaaaa", '/', "(a-b) / b"},
      {"aaaaabaaaaaaaaa", 'P', "(a ^ b) ^ a"},
      {"*abaa", '-', "a*b"},  // one gene: nothing to link
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    EXPECT_EQ(ChromosomeFormula(c.chromosome, 5, c.linking), c.formula);
  }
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
      // A call is a variable of its own.
      {"Qaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SimplifiedKind::kPolynomial, "2*a + sqrt(a)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const SimplifiedFormula simplified = SimplifyChromosome(c.chromosome);
    EXPECT_EQ(simplified.kind, c.kind);
    EXPECT_EQ(simplified.text, c.text);
  }
}

TEST(FormulaTest, CollectsLikeTermsInSeveralVariablesAndAnyLink) {
  struct Case {
    const char* chromosome;
    int geneLength;
    char linking;
    SimplifiedKind kind;
    const char* text;
  };
  const Case kCases[] = {
      {"+abaa*abaa", 5, '+', SimplifiedKind::kPolynomial, "a*b + a + b"},
      {"+baaa", 5, '+', SimplifiedKind::kPolynomial, "a + b"},
      {"*cbaa", 5, '+', SimplifiedKind::kPolynomial, "b*c"},
      {"*abaa-baaa", 5, '*', SimplifiedKind::kPolynomial, "-a^2*b + a*b^2"},
      {"aaaaabaaaaaaaaa", 5, '-', SimplifiedKind::kPolynomial, "-b"},
      {"/abaa/baaa", 5, '+', SimplifiedKind::kRational, "(a^2 + b^2)/(a*b)"},
      {"*abaa", 5, '/', SimplifiedKind::kPolynomial, "a*b"},
      {"+abaa-abaa", 5, '/', SimplifiedKind::kRational, "(a + b)/(a - b)"},
      // (a*a - b*b)/(a + b): the common factor a + b cancels.
      {"/-+**abaabb", 11, '+', SimplifiedKind::kPolynomial, "a - b"},
      // (a*b + b)/(a*b): the common factor b cancels.
      {"/+**babab", 9, '+', SimplifiedKind::kRational, "(a + 1)/a"},
      {"/a-bb", 5, '+', SimplifiedKind::kDividesByZero, ""},
      {"aaaaa-bbaa", 5, '/', SimplifiedKind::kDividesByZero, ""},
      {"aaaaabaaaa", 5, '%', SimplifiedKind::kNotRational, ""},
      {"Pabaa", 5, '+', SimplifiedKind::kNotRational, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const SimplifiedFormula simplified = SimplifyChromosome(c.chromosome, c.geneLength, c.linking);
    EXPECT_EQ(simplified.kind, c.kind);
    EXPECT_EQ(simplified.text, c.text);
  }
}

TEST(FormulaTest, WritesAndOrdersTerminalsByTheirColumnsNames) {
  const std::vector<std::string> names = {"volume", "pressure", "t"};
  const genome::TerminalNames named{
      "a\x80"
      "b",
      names};
  struct Case {
    const char* chromosome;
    char linking;
    const char* formula;
    SimplifiedKind kind;
    const char* simplified;
  };
  const Case kCases[] = {
      // volume*pressure + pressure: "pressure" sorts before "volume".
      {"*a\x80"
       "aa\x80"
       "aaaa",
       '+', "volume*pressure + pressure", SimplifiedKind::kPolynomial,
       "pressure*volume + pressure"},
      {"/\x80"
       "baaaaaaa",
       '*', "(pressure/t) * volume", SimplifiedKind::kRational, "pressure*volume/t"},
      {"-bbaa\x80"
       "aaaa",
       '/', "(t-t) / pressure", SimplifiedKind::kPolynomial, "0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(ChromosomeFormula(c.chromosome, 5, c.linking, named), c.formula);
    const SimplifiedFormula simplified = SimplifyChromosome(c.chromosome, 5, c.linking, named);
    EXPECT_EQ(simplified.kind, c.kind);
    EXPECT_EQ(simplified.text, c.simplified);
  }
  // Without names a symbol beyond 'z' is a variable written as its text.
  EXPECT_EQ(SimplifyChromosome("*\x80\x80"
                               "aa",
                               5, '+')
                .text,
            "\xC4\x80^2");
}

// Reads back the simplified form at given values of the variables: integers, a, ^, *, /, + and -
// with parentheses, products and quotients left to right.
class FormText {
 public:
  // `values` holds the value of each variable, 'a' first.
  FormText(std::string_view text, const std::array<long double, 26>& values)
      : text_(text), values_(values) {}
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
    if (c >= 'a' && c <= 'z') {
      ++position_;
      return values_[static_cast<std::size_t>(c - 'a')];
    }
    long double value = 0;
    while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
      value = value * 10 + (text_[position_++] - '0');
    }
    return value;
  }

  std::string_view text_;
  std::array<long double, 26> values_;
  std::size_t position_ = 0;
};

// Genes of head 3, tail 4 and a domain of 4 digits; the `?`s read the domain
// in order. "+*?a?aa" is (a*?)+?: its first `?` (position 2) takes digit 0 of
// the domain, the second (position 4) digit 1.
TEST(FormulaTest, WritesEachConstantAsTheNumberItsDomainIndexes) {
  struct Case {
    const char* gene;
    std::vector<double> constants;
    const char* formula;
  };
  const Case kCases[] = {
      {"+*?a?aa1000", {1.5, 2.0}, "a*1.5+2"},
      {"+*?a?aa0100", {0.1, -3.25}, "a*(-3.25)+0.1"},
      {"-??aaaa2200", {0.0, 0.0, -0.0}, "(-0)-(-0)"},
      {"*??aaaa0100", {5e-324, -1.7976931348623157e308}, "5e-324*(-1.7976931348623157e+308)"},
      {"/a?aaaa2000", {0.0, 0.0, 1e21}, "a/1e+21"},
      {"+a?aaaa0000", {123456789012345680.0}, "a+123456789012345680"},
      {"-a?aaaa0000", {-2.0}, "a-(-2)"},
      {"P?aaaaa0000", {-0.5}, "(-0.5)^a"},
      {"*aaaaaa9999", {}, "a*a"},  // no `?` expressed: the domain is not read
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    EXPECT_EQ(GeneFormula(c.gene, {}, {4, c.constants}), c.formula);
  }
  // Each gene reads its own constants: 2 per gene, gene by gene.
  const std::vector<double> constants = {1.0, 2.0, 3.0, -4.0};
  EXPECT_EQ(ChromosomeFormula("+?aaaaa1000*a?aaaa1000", 11, '+', {}, {4, 2, constants}),
            "(2+a) + a*(-4)");
  EXPECT_EQ(ChromosomeFormula("+?aaaaa1000*a?aaaa1000", 11, '-', {}, {4, 2, constants}),
            "(2+a) - (a*(-4))");
}

// A written formula is read again as a target formula: the same value, bit for
// bit, as the tree computes with the constants themselves.
TEST(FormulaTest, WrittenConstantsReadBackToTheSameValue) {
  const std::vector<double> constants = {-0.1,   1.0 / 3.0, 7.0e-300, -123456.789e10,
                                         2.5e-7, 9.0,       -6.02e23, 0.0};
  const std::vector<std::vector<double>> points = {{-2.5}, {-1.0}, {0.0}, {0.3}, {17.0}};
  const std::string chromosome = "+*?a?aa3100-/?a?aa0200";  // (a*c1+c3) + (a/c6-c4)
  const std::string formula = ChromosomeFormula(chromosome, 11, '+', {}, {4, 4, constants});
  SCOPED_TRACE(formula);
  const auto cases = experiment::ComputeTargets(formula, {"a"}, points, "test");
  ASSERT_TRUE(cases.has_value()) << cases.refusal().Text();
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double a = points[k][0];
    const double tree = (a * constants[1] + constants[3]) + (a / constants[6] - constants[4]);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cases->targets[k]), std::bit_cast<std::uint64_t>(tree))
        << "a = " << a;
  }
}

// Constants fold as the rationals their doubles are; with constants, a
// coefficient that is a double is written as one.
TEST(FormulaTest, SimplifiesConstantsAsExactNumbers) {
  struct Case {
    const char* chromosome;
    std::vector<double> constants;
    const char* text;
  };
  const Case kCases[] = {
      {"+??aaaa0100+a?aaaa0000", {0.5, 0.25, 1.5, 0.0}, "a + 2.25"},
      {"*a?aaaa0000+a?aaaa0000", {-3.0, 0.0, 2.5, 0.0}, "-2*a + 2.5"},
      {"-??aaaa0100*aaaaaa0000", {0.1, 0.2, 0.0, 0.0}, "a^2 - 0.1"},
      // 0.1 + 0.2 in exact arithmetic is no double: a fraction.
      {"+??aaaa0100*aaaaaa0000", {0.1, 0.2, 0.0, 0.0}, "a^2 + 10808639105689191/36028797018963968"},
      {"*??aaaa0100*aaaaaa0000", {5e-324, 2.0, 0.0, 0.0}, "a^2 + 1e-323"},
      {"*??aaaa0100-aaaaaa0000", {1e300, 0.5, 0.0, 0.0}, "5e+299"},
      {"+??aaaa0100-aaaaaa0000", {-0.0, 0.0, 0.0, 0.0}, "0"},
      {"/a?aaaa0000-aaaaaa0000", {-0.0, 0.0, 0.0, 0.0}, ""},  // a / -0
      {"/?aaaaa0000-aaaaaa0000", {4.0, 0.0, 0.0, 0.0}, "4/a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const SimplifiedFormula simplified =
        SimplifyChromosome(c.chromosome, 11, '+', {}, {4, 2, c.constants});
    EXPECT_EQ(simplified.text, c.text);
  }
}

// Named columns and constants together: names for the terminals, numbers for
// the `?`s, and a call of either is one variable of the simplified form.
TEST(FormulaTest, WritesNamesAndConstantsTogether) {
  const std::vector<std::string> names = {"temperature", "pressure"};
  const genome::TerminalNames named{"ab", names};
  struct Case {
    const char* chromosome;
    std::vector<double> constants;
    const char* formula;
    const char* simplified;
  };
  const Case kCases[] = {
      {"+?aaaaa1000*b?aaaa0001",
       {1.0, 2.5, -4.0, 8.0},
       "(2.5+temperature) + pressure*(-4)",
       "-4*pressure + temperature + 2.5"},
      {"*S?aaaa0000S?aaaaa0000",
       {0.5, 9.0, 3.0, 9.0},
       "sin(temperature)*0.5 + sin(3)",
       "sin(3) + 0.5*sin(temperature)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const ChromosomeConstants constants{4, 2, c.constants};
    EXPECT_EQ(ChromosomeFormula(c.chromosome, 11, '+', named, constants), c.formula);
    const SimplifiedFormula simplified =
        SimplifyChromosome(c.chromosome, 11, '+', named, constants);
    EXPECT_EQ(simplified.kind, SimplifiedKind::kPolynomial);
    EXPECT_EQ(simplified.text, c.simplified);
  }
}

// The simplified form of thousands of random chromosomes takes, at every
// fitness case, the value the program computes for the chromosome.
TEST(FormulaTest, SimplifiedFormAgreesWithTheEvaluation) {
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    random::GeneratorState generator(seed);
    random::RandomSource rng(generator);
    std::array<std::int32_t, genome::kPopulationCodeCount> codes{};
    std::array<char, genome::kPopulationCodeCount> symbols{};
    genome::GenerateInitialPopulation(rng, test_support::DefaultParameters(), genome::SymbolSet{},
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
        const long double actual = FormText(simplified.text, {cases[k].a}).Value();
        EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
                    1e-6 * (1.0 + std::fabs(static_cast<double>(expected))))
            << simplified.text << " at a = " << cases[k].a;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 900);  // of 1200; the others are not viable
}

// x f y for f one of + - * /; nothing for a divisor of exactly zero.
std::optional<long double> Apply(char function, long double x, long double y) {
  switch (function) {
    case '+': return x + y;
    case '-': return x - y;
    case '*': return x * y;
    default:
      if (y == 0) return std::nullopt;
      return x / y;
  }
}

// The value of a level-order tree of + - * / over letters, in long double;
// nothing when a divisor is exactly zero.
std::optional<long double> TreeValue(std::string_view symbols,
                                     const std::array<long double, 26>& values) {
  std::vector<std::size_t> firstChild(symbols.size());
  std::size_t next = 1;
  for (std::size_t position = 0; position < next && position < symbols.size(); ++position) {
    firstChild[position] = next;
    if (std::string_view("+-*/").find(symbols[position]) != std::string_view::npos) next += 2;
  }
  const auto value = [&](const auto& self, std::size_t node) -> std::optional<long double> {
    const char symbol = symbols[node];
    if (symbol >= 'a' && symbol <= 'z') return values[static_cast<std::size_t>(symbol - 'a')];
    const auto x = self(self, firstChild[node]);
    const auto y = self(self, firstChild[node] + 1);
    if (!x || !y) return std::nullopt;
    return Apply(symbol, *x, *y);
  };
  return value(value, 0);
}

// Random chromosomes of three variables and three genes, under each of the
// four rational links: the simplified form takes the linked genes' value.
TEST(FormulaTest, SimplifiedFormInSeveralVariablesAgreesWithTheTree) {
  constexpr std::string_view kFunctions = "+-*/";
  constexpr std::string_view kTerminals = "abc";
  constexpr std::size_t kHead = 4;
  constexpr std::size_t kGeneLength = 2 * kHead + 1;
  constexpr std::array<long double, 5> kPoints = {1.5L, -2.25L, 3.125L, 0.75L, -1.375L};
  std::mt19937 engine(2024);
  const auto pick = [&engine](std::string_view from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(engine)];
  };
  int compared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::string chromosome;
    for (int gene = 0; gene < 3; ++gene) {
      for (std::size_t position = 0; position < kGeneLength; ++position) {
        chromosome += position < kHead && engine() % 2 == 0 ? pick(kFunctions) : pick(kTerminals);
      }
    }
    const char linking = kFunctions[static_cast<std::size_t>(trial) % kFunctions.size()];
    SCOPED_TRACE(chromosome + " linked by " + linking);
    const SimplifiedFormula simplified =
        SimplifyChromosome(chromosome, static_cast<int>(kGeneLength), linking);
    ASSERT_NE(simplified.kind, SimplifiedKind::kNotRational);
    if (simplified.kind == SimplifiedKind::kDividesByZero) continue;
    for (int point = 0; point < 3; ++point) {
      std::array<long double, 26> values{};
      for (std::size_t v = 0; v < kTerminals.size(); ++v) {
        values[v] = kPoints[std::uniform_int_distribution<std::size_t>(0, 4)(engine)];
      }
      const std::string_view symbols = chromosome;
      std::optional<long double> linked;
      for (std::size_t start = 0; start < symbols.size(); start += kGeneLength) {
        const auto gene = TreeValue(symbols.substr(start, kGeneLength), values);
        linked = !gene || start == 0 ? gene : Apply(linking, *linked, *gene);
        if (!linked) break;
      }
      if (!linked) continue;  // a divisor that is zero only at this point
      const long double actual = FormText(simplified.text, values).Value();
      EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(*linked),
                  1e-6 * (1.0 + std::fabs(static_cast<double>(*linked))))
          << simplified.text;
      ++compared;
    }
  }
  EXPECT_GT(compared, 600);  // of 1200 points
}

}  // namespace
}  // namespace gep::study
