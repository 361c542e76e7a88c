#include "genome/functions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gep::genome {
namespace {

TEST(FunctionTableTest, ArityAndLinkingWordOfEveryCharacter) {
  struct Case {
    char symbol;
    int arity;
    std::string_view linkingWord;
  };
  constexpr Case kCases[] = {
      {'+', 2, "addition"},
      {'-', 2, "subtraction"},
      {'*', 2, "multiplication"},
      {'/', 2, "division"},
      {'%', 2, "remainder"},
      {'P', 2, "power"},
      {'Q', 1, ""},
      {'L', 1, ""},
      {'F', 1, ""},
      {'T', 1, ""},
      {'E', 1, ""},
      {'a', 0, ""},
      {'x', 0, ""},
      {'#', 0, ""},
      {'\0', 0, ""},
      {'p', 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(FunctionArity(c.symbol), c.arity);
    EXPECT_EQ(LinkingWord(c.symbol), c.linkingWord);
    EXPECT_EQ(FindFunction(c.symbol) != nullptr, c.arity > 0);
  }
  // The refusals of an experiment file list them in this order.
  EXPECT_EQ(kFunctionVocabulary, "+-*/QLFTE%P");
  EXPECT_EQ(kTwoArgumentFunctions, "+-*/%P");
}

TEST(FunctionTableTest, TailLetsTheFullestHeadClose) {
  struct Case {
    std::int64_t head;
    std::string_view functions;
    std::int64_t tail;
  };
  constexpr Case kCases[] = {
      {6, "*+-/", 7},                                     // the program's own genes of 13
      {6, "QLFTE", 1},                                    // one argument: a head is one chain
      {10, "+-*/QE", 11},                                 // the largest arity decides
      {1, "Q", 1},        {2147483647, "+", 2147483648},  // a file's largest head does not overflow
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.functions);
    EXPECT_EQ(TailLength(c.head, c.functions), c.tail);
  }
  EXPECT_EQ(LargestArity(""), 1);
}

}  // namespace
}  // namespace gep::genome
