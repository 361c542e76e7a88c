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
#include "support/chromosome_codes.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

using test_support::Codes;
using test_support::Digits;
using test_support::PopulationCodes;

constexpr const char* kOnes = "1111111111111 1111111111111 1111111111111";
constexpr const char* kTwos = "2222222222222 2222222222222 2222222222222";

TEST(ExchangeStretchTest, ExchangesFromFirstUpToButNotIncludingLast) {
  struct Case {
    const char* sourceA;
    const char* sourceB;
    int first;
    int last;
    const char* expectedA;
    const char* expectedB;
  };
  const Case kCases[] = {
      // One-point, P = 38 and P = 1.
      {kOnes, kTwos, 38, 39, "1111111111111 1111111111111 1111111111112",
       "2222222222222 2222222222222 2222222222221"},
      {kOnes, kTwos, 1, 39, "1222222222222 2222222222222 2222222222222",
       "2111111111111 1111111111111 1111111111111"},
      // Two-point, P1 = 32 with P2 = 33, and P1 = 1 with P2 = 38.
      {kOnes, kTwos, 32, 33, "1111111111111 1111111111111 1111112111111",
       "2222222222222 2222222222222 2222221222222"},
      {kOnes, kTwos, 1, 38, "1222222222222 2222222222222 2222222222221",
       "2111111111111 1111111111111 1111111111112"},
      // Gene recombination of gene 0 and of gene 2.
      {kOnes, kTwos, 0, 13, "2222222222222 1111111111111 1111111111111",
       "1111111111111 2222222222222 2222222222222"},
      {kOnes, kTwos, 26, 39, "1111111111111 1111111111111 2222222222222",
       "2222222222222 2222222222222 1111111111111"},
      // Rows that differ everywhere show that every code keeps its position.
      {"1234512345123 4512345123451 2345123451234", "2345123451234 5123451234512 3451234512345", 5,
       20, "1234523451234 5123451123451 2345123451234",
       "2345112345123 4512345234512 3451234512345"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.first << ".." << c.last << " of " << c.sourceA << " / " << c.sourceB);
    const auto sourceA = Codes(c.sourceA);
    const auto sourceB = Codes(c.sourceB);
    std::array<std::uint16_t, 39> targetA{};  // zeros show any position left unwritten
    std::array<std::uint16_t, 39> targetB{};
    ExchangeStretch({sourceA, sourceB, targetA, targetB}, c.first, c.last);
    EXPECT_EQ(Digits(targetA), c.expectedA);
    EXPECT_EQ(Digits(targetB), c.expectedB);
  }
}

// One exchange the operator should make: rows a and b swap positions first to last - 1.
struct Exchange {
  int a;
  int b;
  int first;
  int last;
};

// The operators' draws, replayed on a second state: the distinct draw, then
// each pair's own points in pair order.
std::vector<Exchange> ReplayOnePoint(random::RandomSource& rng) {
  const ChromosomeList chosen = test_support::DrawDefault(rng, 8);
  std::vector<Exchange> exchanges;
  int previous = 0;  // each point passes the one before it
  for (std::size_t pair = 0; pair < 8; pair += 2) {
    previous = rng.DrawInRange(1, 38, previous);
    exchanges.push_back({chosen[pair], chosen[pair + 1], previous, 39});
  }
  return exchanges;
}

std::vector<Exchange> ReplayTwoPoint(random::RandomSource& rng) {
  const ChromosomeList chosen = test_support::DrawDefault(rng, 8);
  std::vector<Exchange> exchanges;
  for (std::size_t pair = 0; pair < 8; pair += 2) {
    const int first = rng.DrawInRange(1, 32, 0);
    const int last = rng.DrawInRange(first + 1, 38, 0);
    exchanges.push_back({chosen[pair], chosen[pair + 1], first, last});
  }
  return exchanges;
}

std::vector<Exchange> ReplayGene(random::RandomSource& rng) {
  const ChromosomeList chosen = test_support::DrawDefault(rng, 2);
  const int gene = rng.DrawInRange(0, 2, 0);
  return {{chosen[0], chosen[1], 13 * gene, 13 * gene + 13}};
}

PopulationCodes Exchanged(PopulationCodes population, const std::vector<Exchange>& exchanges) {
  for (const Exchange& exchange : exchanges) {
    for (int position = exchange.first; position < exchange.last; ++position) {
      std::swap(population[static_cast<std::size_t>(39 * exchange.a + position)],
                population[static_cast<std::size_t>(39 * exchange.b + position)]);
    }
  }
  return population;
}

// The codes found at one position across all 30 chromosomes, sorted.
std::vector<std::int32_t> Column(const PopulationCodes& population, std::size_t position) {
  std::vector<std::int32_t> column;
  for (std::size_t chromosome = 0; chromosome < 30; ++chromosome) {
    column.push_back(population[39 * chromosome + position]);
  }
  std::ranges::sort(column);
  return column;
}

using Recombination = void (*)(random::RandomSource&, genome::AllocationPolicy&,
                               const genome::RunParameters&, ChromosomeList&,
                               std::span<std::int32_t>);
using Replay = std::vector<Exchange> (*)(random::RandomSource&);

struct Operator {
  const char* name;
  Recombination recombine;
  Replay replay;
};

constexpr Operator kOperators[] = {
    {"one-point", RecombineOnePoint, ReplayOnePoint},
    {"two-point", RecombineTwoPoint, ReplayTwoPoint},
    {"gene", RecombineGene, ReplayGene},
};

TEST(RecombinationTest, ExchangesTheDrawnStretchesOfTheDrawnPairsOnly) {
  for (const Operator& op : kOperators) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
      SCOPED_TRACE(testing::Message() << op.name << ", seed " << seed);
      const auto before = test_support::InitialPopulation(seed + 5000);
      auto codes = before;
      random::GeneratorState state(seed);
      random::RandomSource rng(state);
      genome::HeapAllocation heap;
      test_support::WithDefaults(op.recombine, rng, heap, codes);

      random::GeneratorState replayState(seed);
      random::RandomSource replay(replayState);
      const auto expected = Exchanged(before, op.replay(replay));
      test_support::ExpectSameRows(codes, expected);
      EXPECT_EQ(state.value(), replayState.value());

      // Exchanges only move codes between chromosomes at the same position.
      for (std::size_t position = 0; position < 39; ++position) {
        SCOPED_TRACE(testing::Message() << "position " << position);
        EXPECT_EQ(Column(codes, position), Column(before, position));
      }
    }
  }
}

TEST(RecombinationTest, MissingWorkCopyFailsWithItsNameAndKeepsThePopulation) {
  struct Case {
    Recombination recombine;
    const char* workCopyName;
    const char* message;
  };
  const Case kCases[] = {
      {RecombineOnePoint, "pCromossomaPosRec", "Error! No memory for pCromossomaPosRec!!"},
      {RecombineTwoPoint, "pCromPosRec2P", "Error! No memory for pCromPosRec2P!!"},
      {RecombineGene, "pCromPosGeneRec", "Error! No memory for pCromPosGeneRec!!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.workCopyName);
    const auto before = test_support::InitialPopulation(7);
    auto codes = before;
    random::GeneratorState state(12345);
    random::RandomSource rng(state);
    genome::FailNthCreation allocation(c.workCopyName, 1);
    EXPECT_EQ(test_support::OutOfMemoryMessage([&] { test_support::WithDefaults(c.recombine, rng, allocation, codes); }),
              c.message);
    EXPECT_EQ(codes, before);
  }
}

}  // namespace
}  // namespace gep::operators
