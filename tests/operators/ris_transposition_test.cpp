#include "operators/ris_transposition.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "genome/buffer.hpp"
#include "genome/population.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"
#include "support/chromosome_codes.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

using test_support::CodeRow;
using test_support::Codes;
using test_support::Digits;

// Gene 1 holds the head 1 5 5 2 3 5 at positions 13 to 18.
constexpr const char* kWorkedRow = "3515555555555 1552355555555 2145355555555";

TEST(FindRisRootTest, StopsAtTheFirstFunctionBeforeTheLastHeadPosition) {
  struct Case {
    const char* row;
    int geneStart;
    int start;
    std::optional<int> root;
  };
  const Case kCases[] = {
      {kWorkedRow, 13, 14, 16},  // terminals at 14 and 15 are passed over
      {kWorkedRow, 13, 16, 16},  // a start on a function is the root
      {kWorkedRow, 0, 1, 2},
      {kWorkedRow, 26, 27, 27},
      {kWorkedRow, 26, 29, 30},  // the last position scanned, G + 4
      // G+1..G+4 hold terminals; the function at G+5 is never an element root.
      {"3515555555555 1555525555555 2145355555555", 13, 14, std::nullopt},
      {"3515555555555 1555525555555 2145355555555", 13, 17, std::nullopt},
      {"1555525555555 1552355555555 2145355555555", 0, 1, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.row << ", gene at " << c.geneStart << ", start " << c.start);
    const CodeRow row = Codes(c.row);
    EXPECT_EQ(FindRisRoot(row, c.geneStart, 6, 4, c.start), c.root);
  }
}

TEST(ApplyRisTranspositionTest, PutsTheElementAtTheRootAndPushesTheHead) {
  struct Case {
    const char* source;
    int geneStart;
    int root;
    int length;
    const char* expected;
  };
  const Case kCases[] = {
      // Element 2 3; the old head 1 5 5 2 moves two places and 3 5 drop off.
      {kWorkedRow, 13, 16, 2, "3515555555555 2315525555555 2145355555555"},
      {kWorkedRow, 13, 16, 1, "3515555555555 2155235555555 2145355555555"},
      {kWorkedRow, 13, 16, 3, "3515555555555 2351555555555 2145355555555"},
      {kWorkedRow, 0, 2, 2, "1535155555555 1552355555555 2145355555555"},
      {kWorkedRow, 26, 27, 1, "3515555555555 1552355555555 1214535555555"},
      // R = G + 4 with L = 3 reaches the first tail position; a 4 is planted
      // there so that the copied code is visible.
      {"1234124555555 1552355555555 2145355555555", 0, 4, 3,
       "1241234555555 1552355555555 2145355555555"},
      {"3515555555555 1552355555555 2145354555555", 26, 30, 3,
       "3515555555555 1552355555555 3542144555555"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << ", gene at " << c.geneStart << ", root "
                                    << c.root << ", length " << c.length);
    const CodeRow source = Codes(c.source);
    CodeRow target{};  // zeros show any position left unwritten
    ApplyRisTransposition(source, target, c.geneStart, 6, c.root, c.length);
    EXPECT_EQ(Digits(target), Digits(Codes(c.expected)));
  }
}

// Replays the operator's draws on a second state: the distinct draw, then per
// chosen chromosome the gene, the start and, only when an element is found,
// its length.
class RisReplay {
 public:
  explicit RisReplay(std::uint32_t seed) : state_(seed), rng_(state_) {}

  test_support::PopulationCodes Expected(const test_support::PopulationCodes& before) {
    test_support::PopulationCodes expected = before;
    const std::span<const std::int32_t> source(before);
    const ChromosomeList chosen = test_support::DrawDefault(rng_, 3);
    for (const int index : chosen.indices()) {
      const auto chromosome = static_cast<std::size_t>(index);
      const auto row = genome::Row(source, chromosome, 39);
      const int geneStart = 13 * rng_.DrawInRange(0, 2, 0);
      const int start = rng_.DrawInRange(geneStart + 1, geneStart + 4, 0);
      const std::optional<int> root = FindRisRoot(row, geneStart, 6, 4, start);
      if (!root) continue;
      const int length = rng_.DrawInRange(1, 3, 0);
      ApplyRisTransposition(row, genome::Row(std::span<std::int32_t>(expected), chromosome, 39),
                            geneStart, 6, *root, length);
    }
    return expected;
  }
  std::uint32_t stateValue() const { return state_.value(); }

 private:
  random::GeneratorState state_;
  random::RandomSource rng_;
};

TEST(TransposeRisElementsTest, GeneWithoutInnerFunctionStaysAndCostsTwoDraws) {
  // Every head is 1 5 5 5 5 2: no start from G+1 to G+4 finds a function.
  const auto before = test_support::Uniform(Codes("1555525555555 1555525555555 1555525555555"));
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    test_support::WithDefaults(TransposeRisElements, rng, heap, codes);
    EXPECT_EQ(codes, before);

    random::GeneratorState replayState(seed);
    random::RandomSource replay(replayState);
    test_support::DrawDefault(replay, 3);
    for (int chosen = 0; chosen < 3; ++chosen) {
      const int geneStart = 13 * replay.DrawInRange(0, 2, 0);
      replay.DrawInRange(geneStart + 1, geneStart + 4, 0);
    }
    EXPECT_EQ(state.value(), replayState.value());
  }
}

TEST(TransposeRisElementsTest, TransposesTheDrawnChromosomesFromTheirOldRows) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto before = test_support::InitialPopulation(seed + 1000);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    test_support::WithDefaults(TransposeRisElements, rng, heap, codes);

    RisReplay replay(seed);
    const auto expected = replay.Expected(before);
    test_support::ExpectSameRows(codes, expected);
    EXPECT_EQ(state.value(), replay.stateValue());
  }
}

TEST(TransposeRisElementsTest, MissingWorkCopyFailsWithItsNameAndKeepsThePopulation) {
  const auto before = test_support::InitialPopulation(7);
  auto codes = before;
  random::GeneratorState state(12345);
  random::RandomSource rng(state);
  genome::FailNthCreation allocation("pCromossomaPosTransp", 1);
  EXPECT_EQ(test_support::OutOfMemoryMessage([&] { test_support::WithDefaults(TransposeRisElements, rng, allocation, codes); }),
            "Error! No memory for pCromossomaPosTransp!!");
  EXPECT_EQ(codes, before);
}

}  // namespace
}  // namespace gep::operators
