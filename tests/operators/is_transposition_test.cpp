#include "operators/is_transposition.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Gene 0 holds the head 3 5 1 5 5 5; positions 14 and 15 hold 4 5.
constexpr const char* kWorkedRow = "3515555555555 2451355555555 1523455555555";

TEST(ApplyIsTranspositionTest, InsertsTheElementAfterTheRootAndDropsTheHeadEnd) {
  struct Case {
    const char* source;
    int geneStart;
    int elementStart;
    int site;
    int length;
    const char* expected;
  };
  const Case kCases[] = {
      {kWorkedRow, 0, 14, 1, 2, "3455155555555 2451355555555 1523455555555"},
      {kWorkedRow, 0, 14, 2, 2, "3545155555555 2451355555555 1523455555555"},
      // t = G+1, L = 3: root, element 4 5 1, old G+1 and G+2.
      {kWorkedRow, 0, 14, 1, 3, "3451515555555 2451355555555 1523455555555"},
      // t = G+2, L = 3: root, old G+1, element, old G+2.
      {kWorkedRow, 0, 14, 2, 3, "3545115555555 2451355555555 1523455555555"},
      // t = G+2, L = 1: root, old G+1, element, old G+2 to G+4.
      {kWorkedRow, 0, 14, 2, 1, "3541555555555 2451355555555 1523455555555"},
      {kWorkedRow, 13, 0, 15, 2, "3515555555555 2435515555555 1523455555555"},
      // Elements taken from the head they land in are copied as they stood
      // before the shift.
      {kWorkedRow, 13, 15, 14, 3, "3515555555555 2513455555555 1523455555555"},
      {kWorkedRow, 13, 13, 15, 2, "3515555555555 2424515555555 1523455555555"},
      // A stretch from 35 takes 35 to 37 and never 38; the tail codes 1 2 3 4
      // are planted there to make that visible.
      {"3515555555555 2451355555555 1523451231234", 26, 35, 27, 3,
       "3515555555555 2451355555555 1123521231234"},
      {"3515555555555 2451355555555 1523451231234", 0, 35, 1, 3,
       "3123515555555 2451355555555 1523451231234"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.source << ", gene at " << c.geneStart << ", element " << c.elementStart
                 << ", site " << c.site << ", length " << c.length);
    const CodeRow source = Codes(c.source);
    CodeRow target{};  // zeros show any position left unwritten
    ApplyIsTransposition(source, target, c.geneStart, 6, c.elementStart, c.site, c.length);
    EXPECT_EQ(Digits(target), Digits(Codes(c.expected)));
  }
}

// Replays the operator's draws on a second state: the distinct draw, then for
// every chosen chromosome always the gene, the element start, the site and the
// length, whatever they turn out to be.
class IsReplay {
 public:
  explicit IsReplay(std::uint32_t seed) : state_(seed), rng_(state_) {}

  test_support::PopulationCodes Expected(const test_support::PopulationCodes& before) {
    test_support::PopulationCodes expected = before;
    const std::span<const std::int32_t> source(before);
    const ChromosomeList chosen = test_support::DrawDefault(rng_, 3);
    for (const int index : chosen.indices()) {
      const auto chromosome = static_cast<std::size_t>(index);
      const int geneStart = 13 * rng_.DrawInRange(0, 2, 0);
      const int elementStart = rng_.DrawInRange(0, 35, 0);
      const int site = rng_.DrawInRange(geneStart + 1, geneStart + 2, 0);
      const int length = rng_.DrawInRange(1, 3, 0);
      ApplyIsTransposition(genome::Row(source, chromosome, 39),
                           genome::Row(std::span<std::int32_t>(expected), chromosome, 39),
                           geneStart, 6, elementStart, site, length);
    }
    return expected;
  }
  std::uint32_t stateValue() const { return state_.value(); }

 private:
  random::GeneratorState state_;
  random::RandomSource rng_;
};

TEST(TransposeIsElementsTest, DrawsFourTimesPerChromosomeAndInsertsFromTheOldRows) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto before = test_support::InitialPopulation(seed + 2000);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    test_support::WithDefaults(TransposeIsElements, rng, heap, codes);

    IsReplay replay(seed);
    const auto expected = replay.Expected(before);
    test_support::ExpectSameRows(codes, expected);
    EXPECT_EQ(state.value(), replay.stateValue());
  }
}

TEST(TransposeIsElementsTest, MissingWorkCopyFailsWithItsNameAndKeepsThePopulation) {
  const auto before = test_support::InitialPopulation(7);
  auto codes = before;
  random::GeneratorState state(12345);
  random::RandomSource rng(state);
  genome::FailNthCreation allocation("pCromossomaPosInser", 1);
  EXPECT_EQ(test_support::OutOfMemoryMessage([&] { test_support::WithDefaults(TransposeIsElements, rng, allocation, codes); }),
            "Error! No memory for pCromossomaPosInser!!");
  EXPECT_EQ(codes, before);
}

}  // namespace
}  // namespace gep::operators
