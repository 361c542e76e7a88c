#include "expression/evaluate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_grid.hpp"
#include "support/vector_widths.hpp"

namespace gep::expression {
namespace {

using test_support::Chromosome;
using test_support::LiteralPopulation;
using test_support::reference::GridLayout;
using test_support::reference::kEmptyCell;
using test_support::reference::MakeGridLayout;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kCases = test_support::kCaseCount;
// Counts that fill registers of 2, 4 or 8 lanes, or leave cases for narrower
// ones after them, and the program's ten.
constexpr std::size_t kCaseCounts[] = {1, 2, 3, 7, 8, 10, 11, 15, 17};
const std::vector<VectorWidth> kWidths = test_support::RunnableVectorWidths();

TEST(ApplyFunctionTest, FollowsTheFunctionTable) {
  // y is ignored by the one-argument functions; `result` is read only when accepted.
  struct Case {
    char symbol;
    double x;
    double y;
    bool accepted;
    double result;
  };
  const Case kTable[] = {
      {'+', 1.0, 2.0, true, 3.0},
      {'+', kInf, 1.0, false, 0.0},
      {'+', -kInf, 1.0, true, -kInf},  // negative infinity is not the limit
      {'+', kInf, -kInf, false, 0.0},  // NaN
      {'+', kNaN, 1.0, false, 0.0},
      {'+', 1e308, 1e308, false, 0.0},
      {'+', -1e308, -1e308, true, -kInf},
      {'-', 5.0, 7.0, true, -2.0},
      {'-', -kInf, 1.0, true, -kInf},
      {'-', kInf, 1.0, false, 0.0},
      {'-', 1.0, -kInf, false, 0.0},
      {'-', -1e308, 1e308, true, -kInf},
      {'*', 3.0, 4.0, true, 12.0},
      {'*', 1e200, 1e200, false, 0.0},
      {'*', -1e200, 1e200, true, -kInf},
      {'*', 0.0, kInf, false, 0.0},  // NaN
      {'*', kNaN, 0.0, false, 0.0},
      {'/', 1.0, 4.0, true, 0.25},
      {'/', 1.0, 0.0, false, 0.0},
      {'/', 1.0, -0.0, false, 0.0},
      {'/', 0.0, 0.0, false, 0.0},
      {'/', 1.0, kNaN, false, 0.0},
      {'/', kNaN, 1.0, false, 0.0},
      {'/', 1e300, 1e-300, false, 0.0},
      {'/', -1e300, 1e-300, true, -kInf},
      {'/', 1e-300, 5e-324, true, 1e-300 / 5e-324},  // a tiny divisor is accepted
      {'/', 1.0, 5e-324, false, 0.0},                // unless the result is +inf
      {'/', kInf, kInf, false, 0.0},
      {'/', 1.0, kInf, true, 0.0},
      {'/', -kInf, 2.0, true, -kInf},
      {'%', 7.0, -2.0, true, 1.0},
      {'%', -7.0, 2.0, true, -1.0},  // the sign of x
      {'%', 7.5, 2.0, false, 0.0},
      {'%', 7.0, 2.5, false, 0.0},
      {'%', 2147483647.0, 2.0, true, 1.0},
      {'%', -2147483647.0, 2.0, true, -1.0},
      {'%', -2147483648.0, 3.0, false, 0.0},  // the range is symmetric
      {'%', 2147483648.0, 3.0, false, 0.0},
      {'%', 5.0, 2147483648.0, false, 0.0},
      {'%', 3.0, -2147483648.0, false, 0.0},
      {'%', 7.0, 0.0, false, 0.0},
      {'%', 0.0, 0.0, false, 0.0},
      {'%', kInf, 2.0, false, 0.0},
      {'%', 2.0, kInf, false, 0.0},
      {'%', -kInf, 2.0, false, 0.0},
      {'%', kNaN, 2.0, false, 0.0},
      {'%', 7.0, kNaN, false, 0.0},
      {'%', 6.0, 3.0, true, 0.0},
      {'%', 3.0, 7.0, true, 3.0},
      {'%', -2147483647.0, -1.0, true, 0.0},
      {'P', -2.0, 3.0, true, -8.0},
      {'P', -8.0, 1.0 / 3.0, false, 0.0},
      {'P', -8.0, -1.0 / 3.0, false, 0.0},
      {'P', 0.0, -1.0, false, 0.0},
      {'P', 0.0, 0.0, true, 1.0},
      {'P', 0.0, 2.0, true, 0.0},
      {'P', 2.0, 10.0, true, 1024.0},
      {'P', 4.0, 0.5, true, 2.0},
      {'P', 10.0, 400.0, false, 0.0},
      {'P', -10.0, 401.0, true, -kInf},
      {'P', 0.0, -kInf, false, 0.0},
      {'P', -2.0, kInf, false, 0.0},  // an infinite exponent is not fractional; +inf
      {'P', -0.5, kInf, true, 0.0},
      {'P', 2.0, -kInf, true, 0.0},
      {'P', 0.5, -kInf, false, 0.0},  // +inf
      {'P', kNaN, 0.0, true, 1.0},    // NaN base: zero and negative, but 0 is neither
      {'P', kNaN, -1.0, false, 0.0},  // counted as zero with a negative exponent
      {'P', kNaN, 0.5, false, 0.0},   // counted as negative with a fractional exponent
      {'P', kNaN, 2.0, false, 0.0},   // NaN result
      {'P', 0.0, kNaN, false, 0.0},   // a NaN exponent counts as negative
      {'P', 2.0, kNaN, false, 0.0},   // NaN result
      {'P', 1.0, kNaN, true, 1.0},    // the power function gives 1
      {'Q', 4.0, 0.0, true, 2.0},
      {'Q', 0.0, 0.0, true, 0.0},
      {'Q', -1.0, 0.0, false, 0.0},
      {'Q', kNaN, 0.0, false, 0.0},
      {'Q', -kInf, 0.0, false, 0.0},
      {'Q', kInf, 0.0, true, kInf},  // never compared with the limit
      {'L', 1.0, 0.0, true, 0.0},
      {'L', 0.0, 0.0, false, 0.0},
      {'L', -0.0, 0.0, false, 0.0},
      {'L', -1.0, 0.0, false, 0.0},
      {'L', kNaN, 0.0, false, 0.0},
      {'L', kInf, 0.0, true, kInf},
      {'L', std::exp(2.0), 0.0, true, std::log(std::exp(2.0))},
      {'F', -2.5, 0.0, true, -3.0},
      {'F', 2.5, 0.0, true, 2.0},
      {'F', -0.5, 0.0, true, -1.0},
      {'F', kInf, 0.0, true, kInf},
      {'F', -kInf, 0.0, true, -kInf},
      {'F', kNaN, 0.0, true, kNaN},  // F never rejects
      {'T', -2.5, 0.0, true, -2.0},
      {'T', 2.5, 0.0, true, 3.0},
      {'T', kInf, 0.0, true, kInf},
      {'T', -kInf, 0.0, true, -kInf},
      {'T', kNaN, 0.0, true, kNaN},  // T never rejects
      {'E', 0.0, 0.0, true, 1.0},
      {'E', 1.0, 0.0, true, std::exp(1.0)},
      {'E', -1000.0, 0.0, true, 0.0},
      {'E', 710.0, 0.0, false, 0.0},
      {'E', kInf, 0.0, false, 0.0},
      {'E', -kInf, 0.0, false, 0.0},  // an infinite argument of either sign is rejected
      {'E', kNaN, 0.0, false, 0.0},
      {'S', 0.0, 0.0, true, 0.0},
      {'S', kInf, 0.0, false, 0.0},  // NaN
      {'S', -kInf, 0.0, false, 0.0},
      {'S', kNaN, 0.0, false, 0.0},
      {'C', 0.0, 0.0, true, 1.0},
      {'C', -kInf, 0.0, false, 0.0},
      {'N', 0.0, 0.0, true, 0.0},
      {'N', kInf, 0.0, false, 0.0},
      {'H', 0.0, 0.0, true, 0.0},
      {'H', 1000.0, 0.0, true, 1.0},
      {'H', -kInf, 0.0, true, -1.0},
      {'H', kInf, 0.0, true, 1.0},
      {'H', kNaN, 0.0, false, 0.0},
      {'A', -2.5, 0.0, true, 2.5},
      {'A', -0.0, 0.0, true, 0.0},
      {'A', -kInf, 0.0, false, 0.0},  // +inf
      {'A', kNaN, 0.0, false, 0.0},
      {'R', -3.0, 0.0, true, 9.0},
      {'R', 1e200, 0.0, false, 0.0},
      {'R', -kInf, 0.0, false, 0.0},
      {'K', -2.0, 0.0, true, -8.0},
      {'K', 1e103, 0.0, false, 0.0},
      {'K', -1e103, 0.0, true, -kInf},  // as a product, -inf passes
      {'U', -8.0, 0.0, true, -2.0},
      {'U', 27.0, 0.0, true, 3.0},
      {'U', kInf, 0.0, false, 0.0},
      {'U', -kInf, 0.0, true, -kInf},
      {'U', kNaN, 0.0, false, 0.0},
      {'I', 4.0, 0.0, true, 0.25},
      {'I', 0.0, 0.0, false, 0.0},
      {'I', -0.0, 0.0, false, 0.0},
      {'I', kNaN, 0.0, false, 0.0},
      {'I', 1e-310, 0.0, false, 0.0},  // +inf
      {'I', -1e-310, 0.0, true, -kInf},
      {'I', kInf, 0.0, true, 0.0},
      {'~', 2.0, 0.0, true, -2.0},
      {'~', -kInf, 0.0, false, 0.0},
      {'~', kInf, 0.0, true, -kInf},
      {'~', kNaN, 0.0, false, 0.0},
      {'M', 2.0, 3.0, true, 2.0},
      {'M', 3.0, -kInf, true, -kInf},
      {'M', kInf, 1.0, true, 1.0},
      {'M', kInf, kInf, false, 0.0},
      {'M', kNaN, 1.0, false, 0.0},
      {'M', 1.0, kNaN, false, 0.0},  // a NaN never loses the choice unseen
      {'X', 2.0, 3.0, true, 3.0},
      {'X', kInf, 1.0, false, 0.0},
      {'X', -kInf, 1.0, true, 1.0},
      {'X', kNaN, 1.0, false, 0.0},
      {'X', 1.0, kNaN, false, 0.0},
      {'G', 0.0, 0.0, true, 0.5},
      {'G', kInf, 0.0, true, 1.0},
      {'G', -kInf, 0.0, true, 0.0},
      {'G', -1000.0, 0.0, true, 0.0},
      {'G', 800.0, 0.0, true, 1.0},
      {'G', kNaN, 0.0, false, 0.0},
  };
  const double limit = genome::ComputeOverflowLimit();
  for (const Case& c : kTable) {
    SCOPED_TRACE(testing::Message() << c.symbol << "(" << c.x << ", " << c.y << ")");
    double result = 12345.0;
    const bool accepted = test_support::reference::ApplyFunction(c.symbol, c.x, c.y, limit, result);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted && c.accepted) {
      if (std::isnan(c.result)) {
        EXPECT_TRUE(std::isnan(result)) << result;
      } else {
        EXPECT_EQ(result, c.result);
      }
    }
    // The same arguments at every case give the same verdict and result in
    // every lane at every width, whether the cases fill registers or not.
    for (const VectorWidth width : kWidths) {
      for (const std::size_t count : kCaseCounts) {
        SCOPED_TRACE(testing::Message() << count << " cases, " << VectorWidthName(width));
        const std::vector<double> x(count, c.x), y(count, c.y);
        std::vector<double> results(count, 12345.0);
        EXPECT_EQ(ApplyAtEveryCase(width, c.symbol, x, y, limit, results), c.accepted);
        if (!accepted || !c.accepted) continue;
        for (const double lane : results) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(lane), std::bit_cast<std::uint64_t>(result));
        }
      }
    }
  }
}

// The logical functions on 0 and 1, then on other numbers, true from 0.5 up:
// the truth tables of the two-argument ones list (x, y) = (0, 0), (0, 1),
// (1, 0), (1, 1) in order.
TEST(ApplyAtEveryCaseTest, LogicalFunctionsFollowTheirTruthTables) {
  struct Case {
    char symbol;
    double x, y, z;
    double result;
  };
  std::vector<Case> table;
  constexpr std::pair<char, std::string_view> kTruthTables[] = {
      {'&', "0001"}, {'|', "0111"}, {'Y', "0110"}, {'D', "1110"}, {'W', "1000"}};
  for (const auto& [symbol, outputs] : kTruthTables) {
    for (std::size_t row = 0; row < 4; ++row) {
      table.push_back({symbol, row < 2 ? 0.0 : 1.0, row % 2 == 0 ? 0.0 : 1.0, 0.0,
                       outputs[row] == '1' ? 1.0 : 0.0});
    }
  }
  const std::vector<Case> kOtherRows = {
      {'!', 0.0, 0.0, 0.0, 1.0},
      {'!', 1.0, 0.0, 0.0, 0.0},
      {'!', 0.5, 0.0, 0.0, 0.0},  // 0.5 is true
      {'!', 0.49999999999999994, 0.0, 0.0, 1.0},
      {'!', -3.0, 0.0, 0.0, 1.0},
      {'!', kNaN, 0.0, 0.0, 1.0},  // NaN is false, and no rejection
      {'!', kInf, 0.0, 0.0, 0.0},
      {'&', 7.5, 0.5, 0.0, 1.0},
      {'&', 7.5, -0.5, 0.0, 0.0},
      {'|', -kInf, 0.2, 0.0, 0.0},
      {'|', kNaN, 1e300, 0.0, 1.0},
      {'Y', 2.0, 3.0, 0.0, 0.0},
      {'Y', 2.0, 0.25, 0.0, 1.0},
      {'D', 0.5, 0.5, 0.0, 0.0},
      {'W', 0.3, kNaN, 0.0, 1.0},
      // if and mux give the chosen argument unchanged, whatever it is.
      {'B', 1.0, 2.5, -7.0, 2.5},
      {'B', 0.0, 2.5, -7.0, -7.0},
      {'B', 0.75, kInf, 1.0, kInf},
      {'B', 0.25, 1.0, -kInf, -kInf},
      {'B', kNaN, 1.0, 2.0, 2.0},
      {'B', 1.0, kNaN, 2.0, kNaN},
      {'B', 1.0, -0.0, 0.0, -0.0},
      {'Z', 0.0, 2.5, -7.0, 2.5},
      {'Z', 1.0, 2.5, -7.0, -7.0},
      {'Z', 0.5, 1.0, 3.25, 3.25},
      {'Z', -1e300, 1.0, 3.25, 1.0},
      {'Z', 0.0, kNaN, 3.0, kNaN},
  };
  table.insert(table.end(), kOtherRows.begin(), kOtherRows.end());
  const double limit = genome::ComputeOverflowLimit();
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << c.symbol << "(" << c.x << ", " << c.y << ", " << c.z << ")");
    double result = 12345.0;
    ASSERT_TRUE(test_support::reference::ApplyFunction(c.symbol, c.x, c.y, c.z, limit, result));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result), std::bit_cast<std::uint64_t>(c.result));
    for (const VectorWidth width : kWidths) {
      for (const std::size_t count : kCaseCounts) {
        SCOPED_TRACE(testing::Message() << count << " cases, " << VectorWidthName(width));
        const std::vector<double> x(count, c.x), y(count, c.y), z(count, c.z);
        std::vector<double> results(count, 12345.0);
        ASSERT_TRUE(ApplyAtEveryCase(width, c.symbol, x, y, z, limit, results));
        for (const double lane : results) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(lane), std::bit_cast<std::uint64_t>(c.result));
        }
      }
    }
  }
}

// Huge arguments are reduced exactly: a reduction by a rounded pi would leave
// noise here. The expected values are the true ones, to 1e-15 relative.
TEST(ApplyAtEveryCaseTest, TrigonometryOfHugeAndPoleArguments) {
  struct Case {
    char symbol;
    double x;
    double expected;
  };
  constexpr Case kTable[] = {
      {'S', 1e22, -0.8522008497671888},
      {'C', 1e22, 0.5232147853951389},
      {'N', 1e22, -1.6287782256068988},
      {'N', 1.5707963267948966, 1.633123935319537e16},
      {'S', 3.141592653589793, 1.2246467991473532e-16},
  };
  const double limit = genome::ComputeOverflowLimit();
  for (const Case& c : kTable) {
    SCOPED_TRACE(testing::Message() << c.symbol << "(" << c.x << ")");
    const std::vector<double> x(3, c.x);
    std::vector<double> results(3);
    ASSERT_TRUE(ApplyAtEveryCase(VectorWidth::kSse2, c.symbol, x, x, limit, results));
    EXPECT_NEAR(results[0], c.expected, std::fabs(c.expected) * 1e-15);
  }
}

// Every function an experiment may choose has a kernel, of the table's arity:
// a kernel reads y only from two arguments up and z only with three, and any
// other character is rejected. x is taken once true and once false for the
// logical functions, which look at one argument only for some values of x.
TEST(ApplyAtEveryCaseTest, EveryFunctionOfTheTableHasAKernel) {
  const double limit = genome::ComputeOverflowLimit();
  const std::vector<double> y(3, 3.0), otherValues(3, -4.0);
  for (const genome::FunctionRow& function : genome::kFunctions) {
    SCOPED_TRACE(function.symbol);
    bool readsY = false;
    bool readsZ = false;
    for (const double first : {7.0, 0.25}) {
      const std::vector<double> x(3, first);
      std::vector<double> results(3), withOtherY(3), withOtherZ(3);
      const bool accepted =
          ApplyAtEveryCase(VectorWidth::kSse2, function.symbol, x, y, y, limit, results);
      // Every kernel takes 7; 0.25 is outside the remainder's domain.
      if (first == 7.0) {
        EXPECT_TRUE(accepted);
      }
      if (!accepted) continue;
      ASSERT_TRUE(ApplyAtEveryCase(VectorWidth::kSse2, function.symbol, x, otherValues, y, limit,
                                   withOtherY));
      ASSERT_TRUE(ApplyAtEveryCase(VectorWidth::kSse2, function.symbol, x, y, otherValues, limit,
                                   withOtherZ));
      readsY = readsY || results != withOtherY;
      readsZ = readsZ || results != withOtherZ;
    }
    EXPECT_EQ(readsY, function.arity >= 2);
    EXPECT_EQ(readsZ, function.arity == 3);
    EXPECT_EQ(Arity(function.symbol), function.arity);
  }
  const std::vector<double> x(3, 7.0);
  std::vector<double> results(3);
  for (const VectorWidth width : kWidths) {
    for (const char other : {'a', '#', 'p', '\0'}) {
      EXPECT_FALSE(ApplyAtEveryCase(width, other, x, y, limit, results));
    }
  }
}

// One case outside a function's domain rejects the function, whichever case it
// is and whichever lane of which register of any width holds it.
TEST(ApplyAtEveryCaseTest, OneRejectedCaseRejectsAll) {
  struct Case {
    char symbol;
    double x, y;
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr Case kTable[] = {{'/', 1.0, 0.0},   {'+', kInfinity, 1.0}, {'Q', -1.0, 0.0},
                             {'L', 0.0, 0.0},   {'E', 1000.0, 0.0},    {'%', 7.5, 2.0},
                             {'%', 7.0, 0.0},   {'P', -8.0, 0.5},      {'*', 1e200, 1e200},
                             {'S', kInf, 0.0},  {'N', -kInf, 0.0},     {'I', 0.0, 0.0},
                             {'R', 1e200, 0.0}, {'A', -kInf, 0.0},     {'M', 1.0, kNaN},
                             {'X', kNaN, 1.0},  {'G', kNaN, 0.0},      {'U', kInf, 0.0}};
  const double limit = genome::ComputeOverflowLimit();
  for (const VectorWidth width : kWidths) {
    for (const Case& c : kTable) {
      for (const std::size_t count : kCaseCounts) {
        for (std::size_t bad = 0; bad < count; ++bad) {
          SCOPED_TRACE(testing::Message() << c.symbol << " at case " << bad << " of " << count
                                          << ", " << VectorWidthName(width));
          std::vector<double> x(count, 2.0), y(count, 3.0), results(count);
          ASSERT_TRUE(ApplyAtEveryCase(width, c.symbol, x, y, limit, results));
          x[bad] = c.x;
          y[bad] = c.y;
          EXPECT_FALSE(ApplyAtEveryCase(width, c.symbol, x, y, limit, results));
        }
      }
    }
  }
}

TEST(GeneValueIndexTest, CasesOfAGeneAreConsecutive) {
  struct Case {
    std::size_t geneCount, caseCount, chromosome, gene, fitnessCase, index;
  };
  constexpr Case kTable[] = {{3, 10, 0, 0, 0, 0},  {3, 10, 0, 1, 0, 10},    {3, 10, 0, 2, 9, 29},
                             {3, 10, 1, 0, 0, 30}, {3, 10, 7, 1, 3, 223},   {3, 10, 29, 2, 9, 899},
                             {1, 1, 5, 0, 0, 5},   {5, 100, 2, 4, 99, 1499}};
  for (const Case& c : kTable) {
    SCOPED_TRACE(testing::Message() << c.chromosome << "," << c.gene << "," << c.fitnessCase);
    const Evaluation evaluation{{}, {}, c.geneCount, c.caseCount};
    EXPECT_EQ(evaluation.GeneValueIndex(c.chromosome, c.gene, c.fitnessCase), c.index);
  }
}

class EvaluateParseTreesTest : public testing::Test {
 protected:
  genome::Buffer<double> Translate(const LiteralPopulation& population) {
    genome::HeapAllocation heap;
    return TranslateToParseTree(heap, population.symbols, test_support::DefaultParameters(),
                                geneKeys_);
  }
  Evaluation EvaluateTranslated(genome::Buffer<double> values,
                                genome::AllocationPolicy& allocation) {
    return EvaluateParseTrees(allocation, std::move(values), geneKeys_, cases_, overflowLimit_,
                              cache_);
  }
  Evaluation Evaluate(const LiteralPopulation& population) {
    genome::HeapAllocation heap;
    return EvaluateTranslated(Translate(population), heap);
  }
  double A(std::size_t fitnessCase) const { return cases_.inputs[fitnessCase]; }

  GeneKeys geneKeys_;
  GeneValueCache cache_;  // kept from one evaluation to the next, as a run keeps it
  const genome::CaseTable cases_ = genome::DefaultCaseTable();
  const double overflowLimit_ = genome::ComputeOverflowLimit();
};

TEST_F(EvaluateParseTreesTest, GenesGoToTheirPlaceInTheChromosomeBlock) {
  LiteralPopulation population;
  population.Set(7, Chromosome("+aaaaa", "*aaaaa", "aaaaaa"));
  const Evaluation evaluation = Evaluate(population);
  ASSERT_EQ(evaluation.marks[7], kViable);
  const std::size_t block = 7 * 30;
  for (std::size_t j = 0; j < kCases; ++j) {
    SCOPED_TRACE(j);
    const double a = A(j);
    EXPECT_EQ(evaluation.geneValues[block + j], a + a);
    EXPECT_EQ(evaluation.geneValues[block + 10 + j], a * a);
    EXPECT_EQ(evaluation.geneValues[block + 20 + j], a);
  }
}

TEST_F(EvaluateParseTreesTest, TerminalGenesHaveTheValueOfA) {
  const LiteralPopulation population;  // every gene is `a` alone
  const Evaluation evaluation = Evaluate(population);
  ASSERT_EQ(evaluation.geneValues.size(), 900U);
  ASSERT_EQ(evaluation.marks.size(), 30U);
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    EXPECT_EQ(evaluation.marks[i], kViable) << i;
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      for (std::size_t j = 0; j < kCases; ++j) {
        ASSERT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(i, gene, j)], A(j))
            << i << "," << gene << "," << j;
      }
    }
  }
}

// Parents of a row take, left to right, the next one or two cells of the row
// below, stepping over terminal parents; the first argument is the left one.
TEST_F(EvaluateParseTreesTest, EvaluatesTreesBottomUp) {
  struct Case {
    std::string_view head;
    double (*expected)(double a);
  };
  const Case kTable[] = {
      {"-a/aaa", [](double a) { return a - a / a; }},  // a - 1
      {"-a/a*a", [](double a) { return a - a / (a * a); }},
      {"-*aaaa", [](double a) { return a * a - a; }},
      {"-a*aaa", [](double a) { return a - a * a; }},
      {"*a+aaa", [](double a) { return a * (a + a); }},
      {"/*+aaa", [](double a) { return (a * a) / (a + a); }},
      {"+a-a/a", [](double a) { return a + (a - a / a); }},
      {"******", [](double a) { return ((a * a) * (a * a)) * ((a * a) * a); }},
      {"**a***", [](double a) { return (((a * a) * a) * (a * a)) * a; }},
      {"QF*aaa", [](double a) { return std::sqrt(std::floor(a * a)); }},
      {"+FTaaa", [](double a) { return std::floor(a) + std::ceil(a); }},
      {"-T*aaa", [](double a) { return std::ceil(a) - a * a; }},
  };
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.head);
    LiteralPopulation population;
    population.Set(11, Chromosome(c.head, "aaaaaa", c.head));
    const Evaluation evaluation = Evaluate(population);
    ASSERT_EQ(evaluation.marks[11], kViable);
    for (std::size_t j = 0; j < kCases; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(11, 0, j)], c.expected(A(j)));
      EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(11, 1, j)], A(j));
      EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(11, 2, j)], c.expected(A(j)));
    }
  }
}

// a / (a - a) divides by zero in case 0: only that chromosome is marked.
TEST_F(EvaluateParseTreesTest, DivisionByZeroMarksTheChromosome) {
  LiteralPopulation population;
  population.Set(2, Chromosome("+aaaaa", "+aaaaa", "+aaaaa"));
  population.Set(3, Chromosome("/a-aaa", "+aaaaa", "+aaaaa"));
  population.Set(4, Chromosome("*aaaaa", "*aaaaa", "*aaaaa"));
  const Evaluation evaluation = Evaluate(population);
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    EXPECT_EQ(evaluation.marks[i], i == 3 ? kNonViable : kViable) << i;
  }
  for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
    for (std::size_t j = 0; j < kCases; ++j) {
      SCOPED_TRACE(testing::Message() << gene << "," << j);
      EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(2, gene, j)], A(j) + A(j));
      EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(4, gene, j)], A(j) * A(j));
    }
  }
}

// A rejection in any gene marks the whole chromosome, whichever case it comes in:
// ln(a) and a ^ a are accepted at case 0 (a = 2.455) and rejected at case 1
// (a = -9.4326). What an 'E' chromosome leaves in its gene values is never read.
TEST_F(EvaluateParseTreesTest, RejectionInAnyGeneOrCaseMarksTheChromosome) {
  struct Case {
    std::size_t chromosome;
    std::string_view head0, head1, head2;
  };
  constexpr Case kTable[] = {
      {9, "+aaaaa", "/a-aaa", "*aaaaa"},   // gene 1, case 0
      {12, "+aaaaa", "*aaaaa", "/a-aaa"},  // gene 2, case 0
      {6, "Laaaaa", "+aaaaa", "aaaaaa"},   // gene 0, case 1
      {0, "aaaaaa", "+aaaaa", "Paaaaa"},   // gene 2, case 1
      {29, "aaaaaa", "Laaaaa", "aaaaaa"},  // gene 1, case 1, last chromosome
  };
  LiteralPopulation population;
  for (const Case& c : kTable) population.Set(c.chromosome, Chromosome(c.head0, c.head1, c.head2));
  const Evaluation evaluation = Evaluate(population);
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    const bool rejected =
        std::ranges::any_of(kTable, [i](const Case& c) { return c.chromosome == i; });
    EXPECT_EQ(evaluation.marks[i], rejected ? kNonViable : kViable) << i;
  }
  // The neighbours of a rejected chromosome are evaluated as usual.
  for (const std::size_t i : {1U, 8U, 10U, 28U}) {
    for (std::size_t j = 0; j < kCases; ++j) {
      ASSERT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(i, 2, j)], A(j)) << i << "," << j;
    }
  }
}

TEST_F(EvaluateParseTreesTest, MarksStartOverEveryGeneration) {
  LiteralPopulation first;
  first.Set(3, Chromosome("/a-aaa", "aaaaaa", "aaaaaa"));
  const Evaluation firstEvaluation = Evaluate(first);
  ASSERT_EQ(firstEvaluation.marks[3], kNonViable);

  LiteralPopulation second;
  second.Set(3, Chromosome("+aaaaa", "aaaaaa", "aaaaaa"));
  const Evaluation secondEvaluation = Evaluate(second);
  EXPECT_EQ(secondEvaluation.marks[3], kViable);
  for (std::size_t j = 0; j < kCases; ++j) {
    EXPECT_EQ(secondEvaluation.geneValues[secondEvaluation.GeneValueIndex(3, 0, j)], A(j) + A(j))
        << j;
  }
}

// Only grids edited by hand lack a root; the reference marks their chromosome.
TEST(ReferenceEvaluationTest, ChromosomeWithoutRootIsNotViable) {
  const LiteralPopulation population;
  const genome::RunParameters& params = test_support::DefaultParameters();
  std::vector<char> parseTree(ParseTreeCellCount(params));
  genome::HeapAllocation heap;
  auto values = test_support::reference::TranslateToParseTree(heap, population.symbols,
                                                              population.codes, parseTree, params);
  const GridLayout layout = MakeGridLayout(params);
  std::fill_n(parseTree.begin() + static_cast<std::ptrdiff_t>(layout.CellIndex(4, 0, 0, 0)),
              layout.cellsPerGrid(), kEmptyCell);
  const Evaluation evaluation = test_support::reference::EvaluateParseTrees(
      heap, parseTree, std::move(values), genome::DefaultCaseTable(), params,
      genome::ComputeOverflowLimit());
  EXPECT_EQ(evaluation.marks[4], kNonViable);
  EXPECT_EQ(evaluation.marks[3], kViable);
  EXPECT_EQ(evaluation.marks[5], kViable);
}

TEST_F(EvaluateParseTreesTest, CreatesItsBuffersInOrder) {
  const LiteralPopulation population;
  test_support::RecordingAllocation recording;
  const Evaluation evaluation = EvaluateTranslated(Translate(population), recording);
  EXPECT_EQ(recording.names,
            (std::vector<std::string>{"pResultadosModelo", "pResultadosSimbolicos"}));
}

// Each terminal takes its own column of the case table, whatever its letter,
// and a letter that is no terminal of the experiment rejects its tree. Two
// genes of head 2 over "+-*" and the terminals x, y; three cases, so the last
// one is worked alone.
TEST(EvaluateParseTreesExperimentTest, TerminalsTakeTheirOwnColumns) {
  experiment::Experiment experiment;
  experiment.populationSize = 4;
  experiment.genes = 2;
  experiment.headLength = 2;
  experiment.functions = "+-*";
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  genome::CaseTable cases;
  cases.terminals = "yx";
  cases.inputs = {1.0, 2.0, 3.0, 10.0, 20.0, 30.0};  // y, then x
  cases.targets = {0.0, 0.0, 0.0};
  const std::string symbols =
      "-xyxx"
      "yxxxx"  // x - y, y
      "*x+yx"
      "xyyyy"  // x * (y + x), x
      "+xayy"
      "xxxxx"  // a is no terminal here
      "+yyyy"
      "-xayy";  // a in the second gene
  genome::HeapAllocation heap;
  GeneKeys geneKeys;
  GeneValueCache cache;
  const Evaluation evaluation =
      EvaluateParseTrees(heap, TranslateToParseTree(heap, symbols, params, geneKeys), geneKeys,
                         cases, genome::ComputeOverflowLimit(), cache);
  ASSERT_EQ(evaluation.geneValues.size(), 4U * 2U * 3U);
  EXPECT_EQ(std::string(evaluation.marks.data(), 4), "TTEE");
  const double x[] = {10.0, 20.0, 30.0};
  const double y[] = {1.0, 2.0, 3.0};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(0, 0, k)], x[k] - y[k]);
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(0, 1, k)], y[k]);
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(1, 0, k)], x[k] * (y[k] + x[k]));
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(1, 1, k)], x[k]);
  }
}

// The k-th `?` of a tree, in reading order, takes the constant that the k-th
// domain position names, the domain read again from its start when the tree
// holds more `?` than it has positions; genes with the same symbols and other
// constants keep values of their own. One gene of head 3 over "+*", the
// terminal x and three cases; a domain of two positions.
TEST(EvaluateParseTreesExperimentTest, ConstantLeavesTakeTheGenesConstantsInReadingOrder) {
  experiment::Experiment experiment;
  experiment.populationSize = 4;
  experiment.genes = 1;
  experiment.headLength = 3;
  experiment.functions = "+*";
  experiment.constants = 3;
  experiment.constantDomainLength = 2;
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  genome::CaseTable cases;
  cases.terminals = "x";
  cases.inputs = {1.0, 2.0, 3.0};
  cases.targets = {0.0, 0.0, 0.0};
  const std::string symbols =
      "+?*?xxx"
      "20"  // c2 + c0 * x
      "+?*?xxx"
      "20"  // the same with other constants
      "*?+??xx"
      "10"  // c1 * (c0 + c1): the third `?` reads the domain's first position again
      "?+*xxxx"
      "21";  // c2 alone
  const std::vector<double> constants = {1.5, -4.0, 0.25, 2.0,   0.0,  8.0,
                                         0.5, 3.0,  -1.0, 100.0, 50.0, -7.5};
  const auto c = [&](std::size_t chromosome, std::size_t index) {
    return constants[chromosome * 3 + index];
  };
  genome::HeapAllocation heap;
  GeneKeys geneKeys;
  GeneValueCache cache;
  const Evaluation evaluation =
      EvaluateParseTrees(heap, TranslateToParseTree(heap, symbols, params, geneKeys, constants),
                         geneKeys, cases, genome::ComputeOverflowLimit(), cache);
  EXPECT_EQ(std::string(evaluation.marks.data(), 4), "TTTT");
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double x = cases.inputs[k];
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(0, 0, k)], c(0, 2) + c(0, 0) * x);
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(1, 0, k)], c(1, 2) + c(1, 0) * x);
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(2, 0, k)],
              c(2, 1) * (c(2, 0) + c(2, 1)));
    EXPECT_EQ(evaluation.geneValues[evaluation.GeneValueIndex(3, 0, k)], c(3, 2));
  }
}

}  // namespace
}  // namespace gep::expression
