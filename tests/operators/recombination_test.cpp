/*
 * Checks ExchangeStretch on pairs of 39-code rows. Each case builds two source rows from symbol
 * strings, exchanges the half-open stretch from first to last into two zeroed targets, and
 * compares their symbols with the expected strings. Spaces in the strings mark the three 13-code
 * genes.
 */
#include "operators/recombination.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "genome/buffer.hpp"
#include "genome/population.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

using test_support::Codes;
using test_support::PopulationCodes;
using test_support::Symbols;

// Rows with one symbol throughout, so the expected strings show at a glance which positions
// crossed over.
constexpr const char* kOnes = "************* ************* *************";
constexpr const char* kTwos = "+++++++++++++ +++++++++++++ +++++++++++++";

TEST(ExchangeStretchTest, ExchangesFromFirstUpToButNotIncludingLast) {
  struct Case {
    const char* sourceA;
    const char* sourceB;
    int first;
    int last;
    const char* expectedA;
    const char* expectedB;
  };
  // The bounds mirror the three recombinations: one-point ends at 39, two-point ends at its second
  // point, and gene recombination covers one whole 13-code gene.
  const Case kCases[] = {
      // One-point, P = 38 and P = 1.
      {kOnes, kTwos, 38, 39, "************* ************* ************+",
       "+++++++++++++ +++++++++++++ ++++++++++++*"},
      {kOnes, kTwos, 1, 39, "*++++++++++++ +++++++++++++ +++++++++++++",
       "+************ ************* *************"},
      // Two-point, P1 = 32 with P2 = 33, and P1 = 1 with P2 = 38.
      {kOnes, kTwos, 32, 33, "************* ************* ******+******",
       "+++++++++++++ +++++++++++++ ++++++*++++++"},
      {kOnes, kTwos, 1, 38, "*++++++++++++ +++++++++++++ ++++++++++++*",
       "+************ ************* ************+"},
      // Gene recombination of gene 0 and of gene 2.
      {kOnes, kTwos, 0, 13, "+++++++++++++ ************* *************",
       "************* +++++++++++++ +++++++++++++"},
      {kOnes, kTwos, 26, 39, "************* ************* +++++++++++++",
       "+++++++++++++ +++++++++++++ *************"},
      // Rows that differ everywhere show that every code keeps its position.
      {"*+-/a*+-/a*+- /a*+-/a*+-/a* +-/a*+-/a*+-/", "+-/a*+-/a*+-/ a*+-/a*+-/a*+ -/a*+-/a*+-/a", 5,
       20, "*+-/a+-/a*+-/ a*+-/a**+-/a* +-/a*+-/a*+-/",
       "+-/a**+-/a*+- /a*+-/a+-/a*+ -/a*+-/a*+-/a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.first << ".." << c.last << " of " << c.sourceA << " / " << c.sourceB);
    const auto sourceA = Codes(c.sourceA);
    const auto sourceB = Codes(c.sourceB);
    std::array<std::uint16_t, 39> targetA{};  // zeros show any position left unwritten
    std::array<std::uint16_t, 39> targetB{};
    // For 5..20 targetA keeps sourceA at 0 to 4 and from 20 on, and takes sourceB at 5 to 19. So
    // its gene 1 begins a*+-/a* from B, then *+-/a* from A.
    ExchangeStretch({sourceA, sourceB, targetA, targetB}, c.first, c.last);
    EXPECT_EQ(Symbols(targetA), c.expectedA);
    EXPECT_EQ(Symbols(targetB), c.expectedB);
  }
}

}  // namespace
}  // namespace gep::operators
