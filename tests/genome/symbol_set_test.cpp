#include "genome/symbol_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "genome/population.hpp"
#include "support/chromosomes.hpp"
#include "support/reference_symbols.hpp"

namespace gep::genome {
namespace {

using test_support::LiteralPopulation;

TEST(SymbolSetTest, PairsCodesWithCharactersBothWays) {
  struct Case {
    std::int32_t code;
    char symbol;
    bool isTerminal;
  };
  constexpr Case kCases[] = {{1, '*', false},
                             {2, '+', false},
                             {3, '-', false},
                             {4, '/', false},
                             {5, 'a', true}};  // 5 is the only terminal
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const std::array<std::int32_t, 1> codes = {c.code};
    std::array<char, 1> symbols = {'?'};
    CodesToSymbols(codes, symbols, SymbolSet{});
    EXPECT_EQ(symbols[0], c.symbol);

    std::array<std::int32_t, 1> backCodes = {0};
    SymbolsToCodes(symbols, backCodes, SymbolSet{});
    EXPECT_EQ(backCodes[0], c.code);

    EXPECT_EQ(c.code > SymbolSet{}.functionCount, c.isTerminal);
  }
}

TEST(SymbolSetTest, CodeWithoutEntryLeavesSymbolAsItWas) {
  const std::array<std::int32_t, 5> codes = {0, 6, -1, 3, 65};
  std::array<char, 5> symbols = {'x', 'y', 'z', 'w', 'v'};
  CodesToSymbols(codes, symbols, SymbolSet{});
  EXPECT_EQ((std::array<char, 5>{'x', 'y', 'z', '-', 'v'}), symbols);
}

TEST(SymbolSetTest, SymbolWithoutEntryLeavesCodeAsItWas) {
  const std::array<char, 5> symbols = {'#', 'Q', 'A', '+', '\0'};
  std::array<std::int32_t, 5> codes = {11, 12, 13, 14, 15};
  SymbolsToCodes(symbols, codes, SymbolSet{});
  EXPECT_EQ((std::array<std::int32_t, 5>{11, 12, 13, 2, 15}), codes);
}

TEST(SymbolSetTest, FirstMatchingEntryWins) {
  SymbolSet duplicated;
  duplicated.codes = {1, 2, 2, 4, 5};  // code 2 at entries 1 and 2
  duplicated.symbols = "*++/a";        // '+' at entries 1 and 2
  const std::array<std::int32_t, 1> codes = {2};
  std::array<char, 1> symbols = {'?'};
  CodesToSymbols(codes, symbols, duplicated);
  EXPECT_EQ(symbols[0], '+');

  SymbolSet shadowed;
  shadowed.codes = {1, 7, 3, 7, 5};
  shadowed.symbols = "*+-/a";
  CodesToSymbols(std::array<std::int32_t, 1>{7}, symbols, shadowed);
  EXPECT_EQ(symbols[0], '+');  // entry 1, not entry 3

  SymbolSet repeatedSymbol;
  repeatedSymbol.codes = {1, 2, 3, 4, 5};
  repeatedSymbol.symbols = "*+-+a";
  std::array<std::int32_t, 1> backCodes = {0};
  SymbolsToCodes(std::array<char, 1>{'+'}, backCodes, repeatedSymbol);
  EXPECT_EQ(backCodes[0], 2);
}

// Any small positive integer may serve as a code, not only 1 to 5.
TEST(SymbolSetTest, ConvertsCodesOfAnySize) {
  SymbolSet unusualCodes;
  unusualCodes.codes = {100, 16, 15, 0, 2147483647};
  unusualCodes.symbols = "*+-/a";
  const std::array<std::int32_t, 7> codes = {100, 16, 15, 0, 2147483647, 1, 17};
  std::array<char, 7> symbols{};
  symbols.fill('?');
  CodesToSymbols(codes, symbols, unusualCodes);
  EXPECT_EQ((std::array<char, 7>{'*', '+', '-', '/', 'a', '?', '?'}), symbols);

  std::array<std::int32_t, 7> backCodes{};
  backCodes.fill(-7);
  SymbolsToCodes(symbols, backCodes, unusualCodes);
  EXPECT_EQ((std::array<std::int32_t, 7>{100, 16, 15, 0, 2147483647, -7, -7}), backCodes);

  SymbolSet repeatedLargeCode;
  repeatedLargeCode.codes = {1, 40, 3, 40, 5};
  CodesToSymbols(std::array<std::int32_t, 1>{40}, std::span(symbols).first(1), repeatedLargeCode);
  EXPECT_EQ(symbols[0], '+');
}

// An experiment's set: its functions in the order given, then its terminals,
// coded 1 to n; the conversions work for every code of it.
TEST(SymbolSetTest, MadeFromFunctionsThenTerminals) {
  const SymbolSet set = MakeSymbolSet("P+Q-*/%FTEL", "xyz");
  EXPECT_EQ(set.symbols, "P+Q-*/%FTELxyz");
  EXPECT_EQ(set.codes, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(set.functionCount, 11);
  EXPECT_EQ(set.terminalCount, 3);

  // Forwards and backwards over every code, in blocks and one by one.
  std::vector<std::int32_t> codes;
  for (int round = 0; round < 3; ++round) {
    for (std::int32_t code = 14; code >= 1; --code) codes.push_back(code);
  }
  std::string symbols(codes.size(), '#');
  CodesToSymbols(codes, symbols, set);
  std::string expected;
  for (int round = 0; round < 3; ++round) expected += "zyxLETF%/*-Q+P";
  EXPECT_EQ(symbols, expected);
  std::vector<std::int32_t> backCodes(codes.size(), 0);
  SymbolsToCodes(symbols, backCodes, set);
  EXPECT_EQ(backCodes, codes);

  const SymbolSet programs = MakeSymbolSet("*+-/", "a");
  EXPECT_EQ(programs.symbols, SymbolSet{}.symbols);
  EXPECT_EQ(programs.codes, SymbolSet{}.codes);
  EXPECT_EQ(programs.functionCount, 4);
  EXPECT_EQ(programs.terminalCount, 1);
}

TEST(SymbolSetTest, AllTerminalCodesGiveAllTerminalSymbols) {
  std::array<std::int32_t, kPopulationCodes> codes{};
  codes.fill(5);
  std::array<char, kPopulationCodes> symbols{};
  symbols.fill('#');
  CodesToSymbols(codes, symbols, SymbolSet{});
  EXPECT_EQ(std::ranges::count(symbols, 'a'), static_cast<std::ptrdiff_t>(kPopulationCodes));
}

TEST(SymbolSetTest, RoundTripLeavesCodesUnchanged) {
  LiteralPopulation population;
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    population.Set(i, test_support::NumberedChromosome(i));
  }
  population.Set(3, "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa");
  population.Set(29, "-//-+/aaaaaaa-a*+*/aaaaaaa-+/a+-aaaaaaa");
  const auto originalCodes = population.codes;
  const auto originalSymbols = population.symbols;

  std::array<char, kPopulationCodes> symbols{};
  symbols.fill('#');
  CodesToSymbols(population.codes, symbols, SymbolSet{});
  EXPECT_EQ(symbols, originalSymbols);

  std::array<std::int32_t, kPopulationCodes> codes{};
  SymbolsToCodes(symbols, codes, SymbolSet{});
  EXPECT_EQ(codes, originalCodes);
}

// The driver converts only chromosome 0 at elitism (positions 0 to 38).
TEST(SymbolSetTest, ConversionTouchesOnlyThePositionsItIsGiven) {
  LiteralPopulation population;  // every position `a`, code 5
  const std::string best = "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa";
  std::ranges::copy(best, population.symbols.begin());
  // Rows 1 to 29 now disagree with their codes, so a stray conversion would show.
  std::fill(population.symbols.begin() + static_cast<std::ptrdiff_t>(kRowLength),
            population.symbols.end(), '*');
  SymbolsToCodes(std::span<const char>(population.symbols).first(kRowLength),
                 std::span<std::int32_t>(population.codes).first(kRowLength), SymbolSet{});
  for (std::size_t position = 0; position < kRowLength; ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(population.codes[position], test_support::CodeOf(best[position]));
  }
  for (std::size_t position = kRowLength; position < kPopulationCodes; ++position) {
    ASSERT_EQ(population.codes[position], 5) << position;
  }
}

// Populations of valid codes (the lookup without checks), populations with a
// few codes outside the table or without an entry, and symbol sets with
// duplicated, gapped and large codes: every symbol as the search in entry
// order writes it, and untouched where it finds none.
TEST(SymbolSetTest, ConversionMatchesTheSearchInEntryOrder) {
  std::vector<SymbolSet> symbolSets(5);
  symbolSets[1].codes = {1, 2, 2, 4, 5};
  symbolSets[2].codes = {3, 7, 1, 7, 40};
  symbolSets[3].codes = {0, 15, 16, -2, 2147483647};
  symbolSets[4].codes = {0, 2, 3, 4, 5};  // with rounds of codes 2 to 5, every code has an entry
  constexpr std::int32_t kOddCodes[] = {0, -1, 6, 7, 15, 16, 40, 70000, -2, 2147483647};
  std::mt19937 engine(11);
  std::uniform_int_distribution<std::int32_t> validCode(1, 5);
  std::uniform_int_distribution<std::int32_t> codeFromTwo(2, 5);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kOddCodes) - 1);
  std::uniform_int_distribution<int> oddCount(0, 3);
  for (int round = 0; round < 400; ++round) {
    std::array<std::int32_t, kPopulationCodes> codes{};
    for (std::int32_t& code : codes) code = round % 4 < 2 ? validCode(engine) : codeFromTwo(engine);
    for (int odd = round % 2 == 0 ? 0 : oddCount(engine) + 1; odd > 0; --odd) {
      codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(engine)] =
          kOddCodes[pick(engine)];
    }
    for (const SymbolSet& symbolSet : symbolSets) {
      std::array<char, kPopulationCodes> fast{};
      fast.fill('#');
      std::array<char, kPopulationCodes> literal = fast;
      CodesToSymbols(codes, fast, symbolSet);
      test_support::reference::CodesToSymbols(codes, literal, symbolSet);
      ASSERT_EQ(fast, literal) << "round " << round;
    }
  }
}

// Rows of any bytes (symbols of the set, others, NUL and bytes above 127) into
// sets with repeated symbols and codes, a set of the whole eleven functions and
// three terminals, and the default: every code as the search in entry order
// writes it, and untouched where it finds none.
TEST(SymbolSetTest, SymbolsToCodesMatchesTheSearchInEntryOrder) {
  std::vector<SymbolSet> symbolSets(4);
  symbolSets[1].symbols = "*+*a/";
  symbolSets[1].codes = {1, 2, 3, 4, 4};
  symbolSets[2] = MakeSymbolSet("+-*/%PQFTEL", "abc");
  symbolSets[3].symbols = std::string{'\0', '\xE7', 'a', '+', 'b'};
  symbolSets[3].codes = {-7, 70000, 0, 2147483647, 3};
  const std::string kBytes = std::string("*+-/aabcQLP%#z") + '\0' + '\xE7' + '\xFF';
  std::mt19937 engine(13);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  for (int round = 0; round < 200; ++round) {
    std::vector<char> symbols(kRowLength);
    for (char& symbol : symbols) symbol = kBytes[pick(engine)];
    for (const SymbolSet& symbolSet : symbolSets) {
      std::vector<std::int32_t> fast(symbols.size(), -99);
      std::vector<std::int32_t> literal = fast;
      SymbolsToCodes(symbols, fast, symbolSet);
      test_support::reference::SymbolsToCodes(symbols, literal, symbolSet);
      ASSERT_EQ(fast, literal) << "round " << round << ", set " << symbolSet.symbols;
    }
  }
}

}  // namespace
}  // namespace gep::genome
