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
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

using test_support::CodeRow;
using test_support::Codes;
using test_support::Symbols;

// Gene 1 holds the head *aa+-a at positions 13 to 18.
constexpr const char* kWorkedRow = "-a*aaaaaaaaaa *aa+-aaaaaaaa +*/a-aaaaaaaa";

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
      {"-a*aaaaaaaaaa *aaaa+aaaaaaa +*/a-aaaaaaaa", 13, 14, std::nullopt},
      {"-a*aaaaaaaaaa *aaaa+aaaaaaa +*/a-aaaaaaaa", 13, 17, std::nullopt},
      {"*aaaa+aaaaaaa *aa+-aaaaaaaa +*/a-aaaaaaaa", 0, 1, std::nullopt},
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
      // Element +-; the old head *aa+ moves two places and -a drop off.
      {kWorkedRow, 13, 16, 2, "-a*aaaaaaaaaa +-*aa+aaaaaaa +*/a-aaaaaaaa"},
      {kWorkedRow, 13, 16, 1, "-a*aaaaaaaaaa +*aa+-aaaaaaa +*/a-aaaaaaaa"},
      {kWorkedRow, 13, 16, 3, "-a*aaaaaaaaaa +-a*aaaaaaaaa +*/a-aaaaaaaa"},
      {kWorkedRow, 0, 2, 2, "*a-a*aaaaaaaa *aa+-aaaaaaaa +*/a-aaaaaaaa"},
      {kWorkedRow, 26, 27, 1, "-a*aaaaaaaaaa *aa+-aaaaaaaa *+*/a-aaaaaaa"},
      // R = G + 4 with L = 3 reaches the first tail position; a / is planted
      // there so that the copied symbol is visible.
      {"*+-/*+/aaaaaa *aa+-aaaaaaaa +*/a-aaaaaaaa", 0, 4, 3,
       "*+/*+-/aaaaaa *aa+-aaaaaaaa +*/a-aaaaaaaa"},
      {"-a*aaaaaaaaaa *aa+-aaaaaaaa +*/a-a/aaaaaa", 26, 30, 3,
       "-a*aaaaaaaaaa *aa+-aaaaaaaa -a/+*//aaaaaa"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << ", gene at " << c.geneStart << ", root "
                                    << c.root << ", length " << c.length);
    const CodeRow source = Codes(c.source);
    CodeRow target{};  // zeros show any position left unwritten
    ApplyRisTransposition(source, target, c.geneStart, 6, c.root, c.length);
    EXPECT_EQ(Symbols(target), Symbols(Codes(c.expected)));
  }
}

TEST(TransposeRisElementsTest, GeneWithoutInnerFunctionStaysAndCostsTwoDraws) {
  // Every head is *aaaa+: no start from G+1 to G+4 finds a function.
  const auto before = test_support::Uniform(Codes("*aaaa+aaaaaaa *aaaa+aaaaaaa *aaaa+aaaaaaa"));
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

}  // namespace
}  // namespace gep::operators
