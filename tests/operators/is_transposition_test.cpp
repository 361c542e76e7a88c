#include "operators/is_transposition.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Gene 0 holds the head -a*aaa; positions 14 and 15 hold /a.
constexpr const char* kWorkedRow = "-a*aaaaaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa";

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
      {kWorkedRow, 0, 14, 1, 2, "-/aa*aaaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa"},
      {kWorkedRow, 0, 14, 2, 2, "-a/a*aaaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa"},
      // t = G+1, L = 3: root, element 4 5 1, old G+1 and G+2.
      {kWorkedRow, 0, 14, 1, 3, "-/a*a*aaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa"},
      // t = G+2, L = 3: root, old G+1, element, old G+2.
      {kWorkedRow, 0, 14, 2, 3, "-a/a**aaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa"},
      // t = G+2, L = 1: root, old G+1, element, old G+2 to G+4.
      {kWorkedRow, 0, 14, 2, 1, "-a/*aaaaaaaaa +/a*-aaaaaaaa *a+-/aaaaaaaa"},
      {kWorkedRow, 13, 0, 15, 2, "-a*aaaaaaaaaa +/-aa*aaaaaaa *a+-/aaaaaaaa"},
      // Elements taken from the head they land in are copied as they stood
      // before the shift.
      {kWorkedRow, 13, 15, 14, 3, "-a*aaaaaaaaaa +a*-/aaaaaaaa *a+-/aaaaaaaa"},
      {kWorkedRow, 13, 13, 15, 2, "-a*aaaaaaaaaa +/+/a*aaaaaaa *a+-/aaaaaaaa"},
      // A stretch from 35 takes 35 to 37 and never 38; the tail symbols
      // *+-/ are planted there to make that visible.
      {"-a*aaaaaaaaaa +/a*-aaaaaaaa *a+-/a*+-*+-/", 26, 35, 27, 3,
       "-a*aaaaaaaaaa +/a*-aaaaaaaa **+-a+*+-*+-/"},
      {"-a*aaaaaaaaaa +/a*-aaaaaaaa *a+-/a*+-*+-/", 0, 35, 1, 3,
       "-*+-a*aaaaaaa +/a*-aaaaaaaa *a+-/a*+-*+-/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.source << ", gene at " << c.geneStart << ", element " << c.elementStart
                 << ", site " << c.site << ", length " << c.length);
    const CodeRow source = Codes(c.source);
    CodeRow target{};  // zeros show any position left unwritten
    ApplyIsTransposition(source, target, c.geneStart, 6, c.elementStart, c.site, c.length);
    EXPECT_EQ(Symbols(target), Symbols(Codes(c.expected)));
  }
}

}  // namespace
}  // namespace gep::operators
