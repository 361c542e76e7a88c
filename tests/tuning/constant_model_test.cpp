/*
 * Checks ConstantModel, which evaluates a tunable chromosome over cases of `a` with its `?`
 * constants as parameters, giving a value per case and a column-major Jacobian. Each test builds a
 * chromosome with Tunable and cases with CasesOfA, constructs the model, takes StartingParameters
 * and calls Evaluate through EvaluateAt. The Jacobian is held to central differences, to
 * hand-traced numbers, or to rejection where a value or partial is not finite. A last test probes
 * SlopeOf at every row of the function table.
 */
#include "tuning/constant_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "genome/functions.hpp"
#include "support/tunable_chromosomes.hpp"
#include "tuning/slopes.hpp"

namespace gep::tuning {
namespace {

using test_support::CasesOfA;
using test_support::Tunable;

struct Evaluated {
  bool accepted = false;
  std::vector<double> values;
  std::vector<double> jacobian;  // column-major: one column per parameter
};

// Sizes values to one per case and the Jacobian to caseCount entries per parameter before Evaluate
// fills them: three cases and two parameters give six partials.
Evaluated EvaluateAt(const ConstantModel& model, const std::vector<double>& parameters) {
  const auto caseCount = static_cast<std::size_t>(model.caseCount());
  Evaluated result{false, std::vector<double>(caseCount),
                   std::vector<double>(caseCount * parameters.size())};
  result.accepted = model.Evaluate(parameters, result.values, result.jacobian);
  return result;
}

// The oracle: (f(c + h) - f(c - h)) / 2h for each parameter in turn.
std::vector<double> CentralDifferences(const ConstantModel& model,
                                       const std::vector<double>& parameters) {
  const auto caseCount = static_cast<std::size_t>(model.caseCount());
  std::vector<double> jacobian;
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    // The step grows with the parameter's size so it is not lost in rounding: 1e-6 up to |c| = 1,
    // 3e-5 at c = 30.
    const double step = 1e-6 * std::max(1.0, std::fabs(parameters[p]));
    std::vector<double> up = parameters;
    std::vector<double> down = parameters;
    up[p] += step;
    down[p] -= step;
    std::vector<double> above(caseCount);
    std::vector<double> below(caseCount);
    EXPECT_TRUE(model.Evaluate(up, above, {}));
    EXPECT_TRUE(model.Evaluate(down, below, {}));
    for (std::size_t k = 0; k < caseCount; ++k) {
      // Dividing by up - down rather than 2 * step uses the spacing the rounded parameters
      // actually have; parameters outside, cases inside, matches Evaluate's column-major order.
      jacobian.push_back((above[k] - below[k]) / (up[p] - down[p]));
    }
  }
  return jacobian;
}

void ExpectJacobianMatchesCentralDifferences(const TunableChromosome& chromosome) {
  const genome::CaseTable cases = CasesOfA({0.3, 0.7, 1.1}, [](double) { return 0.0; });
  const ConstantModel model(chromosome, cases);
  const std::vector<double> parameters = model.StartingParameters();
  const Evaluated exact = EvaluateAt(model, parameters);
  ASSERT_TRUE(exact.accepted);
  const std::vector<double> oracle = CentralDifferences(model, parameters);
  ASSERT_EQ(exact.jacobian.size(), oracle.size());
  for (std::size_t i = 0; i < oracle.size(); ++i) {
    SCOPED_TRACE(i);
    // 1e-6 absolute for partials up to 1 in size, relative beyond: a partial of 50 may be off by
    // 5e-5.
    EXPECT_NEAR(exact.jacobian[i], oracle[i], 1e-6 * std::max(1.0, std::fabs(oracle[i])));
  }
}

TEST(ConstantModelTest, JacobianOfEveryFunctionMatchesCentralDifferences) {
  // One argument: f(c1 * a + c0); two: f(c0 * a, c1 * a). The remainder is
  // defined at whole numbers only and has a table of its own below; the
  // logical functions are flat away from 0.5.
  struct Case {
    char function;
    double c0;
    double c1;
  };
  // Rows with c0 = -0.9 make c1 * a + c0 negative at every case (-0.825 at a = 0.3, -0.625 at a =
  // 1.1); the second rows of P, M and X swap which argument is larger.
  const Case kCases[] = {
      {'Q', 0.5, 0.25},  {'L', 0.5, 0.25}, {'E', 0.5, 0.25},  {'F', 0.5, 0.25}, {'T', 0.5, 0.25},
      {'S', 0.5, 0.25},  {'C', 0.5, 0.25}, {'N', 0.5, 0.25},  {'H', 0.5, 0.25}, {'A', 0.5, 0.25},
      {'A', -0.9, 0.25}, {'R', 0.5, 0.25}, {'K', -0.9, 0.25}, {'U', 0.5, 0.25}, {'U', -0.9, 0.25},
      {'I', 0.5, 0.25},  {'~', 0.5, 0.25}, {'G', -0.9, 0.25}, {'+', 1.5, 0.5},  {'-', 1.5, 0.5},
      {'*', 1.5, 0.5},   {'/', 1.5, 0.5},  {'P', 1.5, 0.5},   {'P', 0.5, 2.5},  {'M', 1.5, 0.5},
      {'M', 0.5, 1.5},   {'X', 1.5, 0.5},  {'X', 0.5, 1.5},   {'&', 1.5, 0.5},  {'|', 1.5, 0.5},
      {'Y', 1.5, 0.5},   {'D', 1.5, 0.5},  {'W', 1.5, 0.5},   {'!', 0.5, 0.25},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(1, c.function) + " at " + std::to_string(c.c0));
    // Head 3 leaves a tail of 4 and the domain 0100, so the first `?` in level order reads c0 and
    // the second c1.
    const std::string gene = genome::FunctionArity(c.function) == 1
                                 ? std::string{c.function} + "+*??aa" + "0100"
                                 : std::string{c.function} + "**?a?a" + "0100";
    ExpectJacobianMatchesCentralDifferences(Tunable({gene}, {{c.c0, c.c1}}, 3));
  }
}

// if(a - c0, c1 * a, c2 * a) and mux of the same: the condition, false at the
// first case and true at the others, is flat; the chosen argument's slope passes.
TEST(ConstantModelTest, JacobianThroughAChoiceFollowsTheChosenArgument) {
  for (const char choice : {'B', 'Z'}) {
    SCOPED_TRACE(choice);
    // Head 4 and tail 9: the `?`s under -, the first * and the second * read domain digits 0, 1
    // and 2, giving a - c0, a * c1 and a * c2.
    const TunableChromosome chromosome =
        Tunable({std::string{choice} + "-**a?a?a?aaa012000000"}, {{-0.1, 2.0, -3.0}}, 4);
    ExpectJacobianMatchesCentralDifferences(chromosome);
    const genome::CaseTable cases = CasesOfA({0.3, 0.7, 1.1}, [](double) { return 0.0; });
    const ConstantModel model(chromosome, cases);
    const Evaluated evaluated = EvaluateAt(model, model.StartingParameters());
    ASSERT_TRUE(evaluated.accepted);
    // The condition a + 0.1 is 0.4, 0.8 and 1.2; if takes -3 * 0.3 = -0.9 at the first case and 2a
    // at the others, so c1's column is a where chosen, c2's is 0.3 at case 0, and c0's is zero.
    const std::vector<double> ifValues = {-0.8999999999999999, 1.4, 2.2};
    const std::vector<double> ifJacobian = {0, 0, 0, 0, 0.7, 1.1, 0.3, 0, 0};
    // mux picks the other argument at each case, so the columns of c1 and c2 trade places.
    const std::vector<double> muxValues = {0.6, -2.0999999999999996, -3.3000000000000003};
    const std::vector<double> muxJacobian = {0, 0, 0, 0.3, 0, 0, 0, 0.7, 1.1};
    EXPECT_EQ(evaluated.values, choice == 'B' ? ifValues : muxValues);
    EXPECT_EQ(evaluated.jacobian, choice == 'B' ? ifJacobian : muxJacobian);
  }
}

TEST(ConstantModelTest, JacobianThroughEveryLinkingFunctionMatchesCentralDifferences) {
  // exp(c1 * a + c0), c0 * a + c1 * a and a gene with no constant, all positive.
  const std::vector<std::string> genes = {"E+*??aa0100", "+**?a?a0100", "aaaaaaa0000"};
  // The third gene is the lone terminal a, so no `?` reads its 7; at a = 0.3 the first two genes
  // are exp(0.575) and 0.6.
  const std::vector<std::vector<double>> constants = {{0.5, 0.25}, {1.5, 0.5}, {7.0}};
  for (const char link : {'+', '-', '*', '/', 'P', 'M', 'X', '&', 'Y'}) {
    SCOPED_TRACE(link);
    ExpectJacobianMatchesCentralDifferences(Tunable(genes, constants, 3, link));
  }
}

TEST(ConstantModelTest, QuestionMarksTakeTheDomainsIndicesInLevelOrder) {
  // c[2] - c[1] * a: the `?` at position 1 reads the first digit, the one at
  // position 3 the second; the `?` in the unexpressed tail reads none, and
  // constant 0 is no parameter.
  const TunableChromosome chromosome = Tunable({"-?*?a??"
                                                "2100"},
                                               {{10.0, 20.0, 30.0}}, 3);
  const genome::CaseTable cases = CasesOfA({2.0, -1.0}, [](double) { return 0.0; });
  const ConstantModel model(chromosome, cases);
  ASSERT_EQ(model.parameterCount(), 2);
  // Parameters follow constant index, not reading order: the first `?` read is c[2], yet parameter
  // 0 is c[1] = 20.
  EXPECT_EQ(model.StartingParameters(), (std::vector<double>{20.0, 30.0}));
  const Evaluated evaluated = EvaluateAt(model, {20.0, 30.0});
  ASSERT_TRUE(evaluated.accepted);
  // 30 - 20 * 2 = -10 and 30 + 20 = 50; c[1]'s column is -a, c[2]'s is all 1.
  EXPECT_EQ(evaluated.values, (std::vector<double>{-10.0, 50.0}));
  EXPECT_EQ(evaluated.jacobian, (std::vector<double>{-2.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(model.ConstantsWith(std::vector<double>{4.0, 5.0}),
            (std::vector<std::vector<double>>{{10.0, 4.0, 5.0}}));
}

TEST(ConstantModelTest, RemainderPartialsHoldTheQuotientConstant) {
  struct Case {
    double dividend;
    double divisor;
    double value;
    double byDivisor;  // -trunc(dividend / divisor); by the dividend it is 1
  };
  // 7 / 2 = 3.5 truncates to 3, giving 7 % 2 = 1 and divisor partial -3; -7 % 2 keeps the
  // dividend's sign, -1, with quotient -3 and partial 3.
  constexpr Case kCases[] = {{7.0, 2.0, 1.0, -3.0}, {-7.0, 2.0, -1.0, 3.0}, {7.0, -2.0, 1.0, 3.0}};
  const genome::CaseTable cases = CasesOfA({0.0}, [](double) { return 0.0; });
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dividend);
    // Head 1 and tail 2 make the gene c0 % c1 over one case, so the Jacobian is exactly the
    // partials by dividend and by divisor.
    const ConstantModel model(Tunable({"%??01"}, {{c.dividend, c.divisor}}, 1), cases);
    const Evaluated evaluated = EvaluateAt(model, model.StartingParameters());
    ASSERT_TRUE(evaluated.accepted);
    EXPECT_EQ(evaluated.values[0], c.value);
    EXPECT_EQ(evaluated.jacobian, (std::vector<double>{1.0, c.byDivisor}));
  }
}

TEST(ConstantModelTest, RejectsWhereAValueOrAPartialIsNotFinite) {
  struct Case {
    const char* why;
    std::string gene;  // head of 3, tail and domain of 4
    double c0;
    double c1;
    char link;
    bool accepted;
  };
  // The first `?` reads c0, so "/a?" is a / c0 and "%?a" is c0 % a; sqrt at 0 has the finite value
  // 0 but an infinite partial, which alone rejects it.
  const Case kCases[] = {
      {"division by zero", "/a?aaaa0000", 0.0, 0.0, '+', false},
      {"ln of a negative", "L?aaaaa0000", -1.0, 0.0, '+', false},
      {"sqrt of a negative", "Q?aaaaa0000", -1.0, 0.0, '+', false},
      {"exp beyond the doubles", "E?aaaaa0000", 1000.0, 0.0, '+', false},
      {"inverse of zero", "I?aaaaa0000", 0.0, 0.0, '+', false},
      {"remainder of a fraction", "%?aaaaa0000", 7.5, 0.0, '+', false},
      {"tangent, a finite value", "N?aaaaa0000", 1.5, 0.0, '+', true},
      {"the link divides by zero", "-??aaaa0100", 1.0, 1.0, '/', false},
      {"sqrt at 0: an infinite partial", "Q?aaaaa0000", 0.0, 0.0, '+', false},
      {"floor flattens sqrt at 0", "FQ?aaaa0000", 0.0, 0.0, '+', true},
  };
  const genome::CaseTable cases = CasesOfA({1.0, 2.0}, [](double) { return 0.0; });
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The second gene is the constant 1 - 1 = 0 for the link; a single gene otherwise.
    std::vector<std::string> genes = {c.gene};
    std::vector<std::vector<double>> constants = {{c.c0, c.c1}};
    if (c.link != '+') {
      genes.push_back("-??aaaa0100");
      constants.push_back({1.0, 1.0});
    }
    const ConstantModel model(Tunable(genes, constants, 3, c.link), cases);
    EXPECT_EQ(EvaluateAt(model, model.StartingParameters()).accepted, c.accepted);
  }
}

// A function added to the table without a rule of its own would reject every point.
TEST(DifferentiableFunctionsTest, EveryFunctionOfTheTableHasARule) {
  for (const genome::FunctionRow& row : genome::kFunctions) {
    SCOPED_TRACE(row.symbol);
    // One point, arguments 2, 1 and 3, serves every arity; all four outputs must be finite there.
    const Slope slope = SlopeOf(row.symbol, 2.0, 1.0, 3.0);
    EXPECT_TRUE(std::isfinite(slope.value));
    EXPECT_TRUE(std::isfinite(slope.byFirst));
    EXPECT_TRUE(std::isfinite(slope.bySecond));
    EXPECT_TRUE(std::isfinite(slope.byThird));
  }
}

}  // namespace
}  // namespace gep::tuning
