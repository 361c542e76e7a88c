// Every operator must leave a well-formed population behind it: codes 1 to 5
// everywhere and the terminal in every tail position. Each operator is run on
// what the ones before it produced, as in a generation, so that a fault shows
// up even when it only bites on populations an earlier operator made.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/mutation.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "random/generator.hpp"
#include "support/chromosome_codes.hpp"

namespace gep::operators {
namespace {

using OperatorStep = void (*)(random::RandomSource&, genome::AllocationPolicy&,
                              std::span<std::int32_t>);

// Mutation needs no work copy; this gives it the shape of the others.
void Mutate(random::RandomSource& rng, genome::AllocationPolicy&, std::span<std::int32_t> codes) {
  MutatePopulation(rng, codes);
}

struct Step {
  const char* name;
  OperatorStep apply;
};

// The order in which a generation applies them.
constexpr Step kSteps[] = {
    {"RIS transposition", TransposeRisElements},
    {"IS transposition", TransposeIsElements},
    {"mutation", Mutate},
    {"gene transposition", TransposeGene},
    {"one-point recombination", RecombineOnePoint},
    {"two-point recombination", RecombineTwoPoint},
    {"gene recombination", RecombineGene},
};

// Roots may hold the terminal after mutation; only the code range and the
// tails are fixed.
testing::AssertionResult WellFormed(const test_support::PopulationCodes& codes) {
  for (std::size_t index = 0; index < codes.size(); ++index) {
    const std::size_t position = index % 39;
    const bool inTail = position % 13 >= 6;
    const std::int32_t code = codes[index];
    if (code < 1 || code > 5 || (inTail && code != 5)) {
      return testing::AssertionFailure()
             << "code " << code << " at chromosome " << index / 39 << ", position " << position
             << (inTail ? " (tail)" : " (head)") << ": "
             << test_support::RowDigits(codes, index / 39);
    }
  }
  return testing::AssertionSuccess();
}

TEST(OperatorInvariantsTest, EveryOperatorKeepsCodesInRangeAndTailsTerminal) {
  constexpr int kRounds = 5;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    auto codes = test_support::InitialPopulation(seed);
    random::GeneratorState state(seed * 7919U);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    ASSERT_TRUE(WellFormed(codes)) << "seed " << seed << ", initial population";
    for (int round = 0; round < kRounds; ++round) {
      for (const Step& step : kSteps) {
        step.apply(rng, heap, codes);
        ASSERT_TRUE(WellFormed(codes))
            << "seed " << seed << ", round " << round << ", after " << step.name;
      }
    }
  }
}

}  // namespace
}  // namespace gep::operators
