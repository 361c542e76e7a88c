/*
 * Tests the function table, the characters a chromosome may use as functions. It checks each
 * symbol's arity, printed name and linking word, lookup by symbol and by name, and the fixed
 * vocabulary strings. It also checks that no symbol collides with terminal text, and how the tail
 * length follows from the head length and the largest arity in a function list.
 */
#include "genome/functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace gep::genome {
namespace {

// The list also holds terminals and other characters, which must have arity 0, no linking word and
// no table row.
TEST(FunctionTableTest, ArityNameAndLinkingWordOfEveryCharacter) {
  struct Case {
    char symbol;
    std::string_view name;
    int arity;
    std::string_view linkingWord;
  };
  constexpr Case kCases[] = {
      {'+', "+", 2, "addition"},
      {'-', "-", 2, "subtraction"},
      {'*', "*", 2, "multiplication"},
      {'/', "/", 2, "division"},
      {'%', "mod", 2, "remainder"},
      {'P', "pow", 2, "power"},
      {'M', "min", 2, "minimum"},
      {'X', "max", 2, "maximum"},
      {'Q', "sqrt", 1, ""},
      {'L', "ln", 1, ""},
      {'F', "floor", 1, ""},
      {'T', "ceil", 1, ""},
      {'E', "exp", 1, ""},
      {'S', "sin", 1, ""},
      {'C', "cos", 1, ""},
      {'N', "tan", 1, ""},
      {'H', "tanh", 1, ""},
      {'A', "abs", 1, ""},
      {'R', "sq", 1, ""},
      {'K', "cube", 1, ""},
      {'U', "cbrt", 1, ""},
      {'I', "inv", 1, ""},
      {'~', "neg", 1, ""},
      {'G', "logistic", 1, ""},
      {'&', "and", 2, "logical and"},
      {'|', "or", 2, "logical or"},
      {'!', "not", 1, ""},
      {'Y', "xor", 2, "exclusive or"},
      {'D', "nand", 2, "not and"},
      {'W', "nor", 2, "not or"},
      {'B', "if", 3, ""},
      {'Z', "mux", 3, ""},
      {'a', "", 0, ""},
      {'x', "", 0, ""},
      {'#', "", 0, ""},
      {'\0', "", 0, ""},
      {'p', "", 0, ""},
      {'?', "", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(FunctionArity(c.symbol), c.arity);
    EXPECT_EQ(LinkingWord(c.symbol), c.linkingWord);
    // ASSERT stops the case before the dereference below when a function has no row.
    ASSERT_EQ(FindFunction(c.symbol) != nullptr, c.arity > 0);
    if (c.arity == 0) continue;
    EXPECT_EQ(FindFunction(c.symbol)->name, c.name);
    // Lookup by name must give back the very row that lookup by symbol found.
    EXPECT_EQ(FindFunctionNamed(c.name), FindFunction(c.symbol));
  }
  // The refusals of an experiment file list them in this order.
  EXPECT_EQ(kFunctionVocabulary, "+-*/QLFTE%PSCNHARKUI~MXG&|!YDWBZ");
  EXPECT_EQ(kTwoArgumentFunctions, "+-*/%PMX&|YDW");
  // Only exact names match: symbol characters such as "Q" or "%", other casings and trailing
  // spaces are refused.
  for (const std::string_view other : {"", "Q", "%", "P", "sine", "Sin", "sin "}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(FindFunctionNamed(other), nullptr);
  }
}

// A symbol is one character of chromosome text: never a terminal letter, the
// constant's '?', a constant-domain digit or a byte of the terminal alphabet.
TEST(FunctionTableTest, SymbolsAndNamesAreDistinctAndOutsideTheTerminals) {
  for (const FunctionRow& row : kFunctions) {
    SCOPED_TRACE(row.symbol);
    const auto byte = static_cast<unsigned char>(row.symbol);
    EXPECT_FALSE((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '?' ||
                 byte >= 0x80);
    // Each symbol and each name occurs once, so both lookups have a single answer.
    EXPECT_EQ(std::ranges::count(kFunctions, row.symbol, &FunctionRow::symbol), 1);
    EXPECT_EQ(std::ranges::count(kFunctions, row.name, &FunctionRow::name), 1);
    // Rows with infix notation have positive precedence, and no other row does.
    EXPECT_EQ(row.notation == Notation::kInfix, row.precedence > 0);
  }
}

// The tail is h times (n - 1) plus 1, where n is the largest arity in the list.
TEST(FunctionTableTest, TailLetsTheFullestHeadClose) {
  struct Case {
    std::int64_t head;
    std::string_view functions;
    std::int64_t tail;
  };
  // For example {6, "*B"}: "B" takes 3 arguments, so 6 × 2 + 1 = 13. For {2147483647, "+"}:
  // 2147483647 × 1 + 1 = 2147483648, which is past the 32-bit signed range; the 64-bit fields hold
  // it.
  constexpr Case kCases[] = {
      {6, "*+-/", 7},                                     // the program's own genes of 13
      {6, "QLFTE", 1},                                    // one argument: a head is one chain
      {10, "+-*/QE", 11},                                 // the largest arity decides
      {6, "*B", 13},      {3, "!Z&", 7},                  // three arguments: 2h + 1
      {1, "Q", 1},        {2147483647, "+", 2147483648},  // a file's largest head does not overflow
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.functions);
    EXPECT_EQ(TailLength(c.head, c.functions), c.tail);
  }
  // An empty list counts as largest arity 1, which gives a tail of h × 0 + 1 = 1.
  EXPECT_EQ(LargestArity(""), 1);
}

}  // namespace
}  // namespace gep::genome
