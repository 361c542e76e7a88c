#pragma once

// Chromosomes in tests are written one way: as the symbols a report prints,
// "*+-/a" for codes 1 to 5. Spaces may set the genes apart. Codes turns such a
// text into codes, Symbols turns codes back, so that a failed comparison shows
// symbols too.

#include <gtest/gtest.h>

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"

namespace gep::test_support {

inline constexpr std::size_t kChromosomeCount = static_cast<std::size_t>(genome::kPopulationSize);
inline constexpr std::size_t kCaseCount = static_cast<std::size_t>(genome::kFitnessCaseCount);

using CodeRow = std::array<std::int32_t, genome::kChromosomeLength>;
using PopulationCodes = std::array<std::int32_t, genome::kPopulationCodeCount>;

// The program's symbols in code order, written out here rather than taken from
// the code under test.
inline constexpr std::string_view kProgramSymbols = "*+-/a";

// The code of a symbol: 1 to 4 for "*+-/", 5 for `a`, 0 for any other character.
inline std::int32_t CodeOf(char symbol) {
  const std::size_t entry = kProgramSymbols.find(symbol);
  return entry == std::string_view::npos ? 0 : static_cast<std::int32_t>(entry + 1);
}

// A chromosome of 39 symbols as codes; spaces are skipped, so a row can be
// written gene by gene: "+aa+-aaaaaaaa -a*aaaaaaaaaa +*aaaaaaaaaaa".
inline CodeRow Codes(std::string_view symbols) {
  CodeRow row{};
  std::size_t count = 0;
  for (const char symbol : symbols) {
    if (symbol == ' ') continue;
    if (CodeOf(symbol) == 0 || count == row.size()) {
      throw std::invalid_argument("a chromosome is 39 of \"*+-/a\": " + std::string(symbols));
    }
    row[count++] = CodeOf(symbol);
  }
  if (count != row.size()) {
    throw std::invalid_argument("a chromosome is 39 of \"*+-/a\": " + std::string(symbols));
  }
  return row;
}

// Codes as symbols in the form Codes reads, one group per gene; a code outside
// 1 to 5 (0 for a position left unwritten, say) shows as '?'.
template <typename Range>
std::string Symbols(const Range& codes) {
  std::string text;
  std::size_t position = 0;
  for (const auto code : codes) {
    if (position > 0 && position % static_cast<std::size_t>(genome::kGeneLength) == 0) {
      text += ' ';
    }
    const auto value = static_cast<long long>(code);
    text += value >= 1 && value <= 5 ? kProgramSymbols[static_cast<std::size_t>(value - 1)] : '?';
    ++position;
  }
  return text;
}

// Row `chromosome` of a population of codes, as symbols.
template <typename T, std::size_t N>
std::string RowSymbols(const std::array<T, N>& population, std::size_t chromosome) {
  return Symbols(genome::Row(std::span<const T>(population), chromosome, genome::kRowLength));
}

// Compares two populations row by row, so that a failure names the chromosome
// and shows its genes.
inline void ExpectSameRows(const PopulationCodes& actual, const PopulationCodes& expected) {
  for (std::size_t chromosome = 0; chromosome < kChromosomeCount; ++chromosome) {
    SCOPED_TRACE(::testing::Message() << "chromosome " << chromosome);
    EXPECT_EQ(RowSymbols(actual, chromosome), RowSymbols(expected, chromosome));
  }
}

// A population whose 30 rows are all `row`.
inline PopulationCodes Uniform(const CodeRow& row) {
  PopulationCodes population{};
  for (std::size_t index = 0; index < population.size(); ++index) {
    population[index] = row[index % row.size()];
  }
  return population;
}

// A random, well-formed population made as a run makes its first one.
inline PopulationCodes InitialPopulation(std::uint32_t seed) {
  random::GeneratorState state(seed);
  random::RandomSource rng(state);
  PopulationCodes codes{};
  std::array<char, genome::kPopulationCodeCount> symbols{};
  genome::GenerateInitialPopulation(rng, DefaultParameters(), genome::SymbolSet{}, codes, symbols);
  return codes;
}

// A 13-symbol gene: the 6-symbol head followed by the tail of seven `a`.
inline std::string Gene(std::string_view head) {
  assert(head.size() == static_cast<std::size_t>(genome::kHeadLength));
  return std::string(head) + std::string(static_cast<std::size_t>(genome::kTailLength), 'a');
}

// A 39-symbol chromosome from the heads of its three genes.
inline std::string Chromosome(std::string_view head0, std::string_view head1,
                              std::string_view head2) {
  return Gene(head0) + Gene(head1) + Gene(head2);
}

// A well-formed chromosome that differs from NumberedChromosome(j) for every
// j != i (i below 125): i is written in base 5 over "*+-/a" into positions 1 to 3.
inline std::string NumberedChromosome(std::size_t i) {
  std::string head = "+";
  for (std::size_t digit = 0, rest = i; digit < 3; ++digit, rest /= 5) {
    head += kProgramSymbols[rest % 5];
  }
  head += "aa";
  return Chromosome(head, "*aaaaa", "-aaaaa");
}

// Generation 0 of the seed-1 report (tests/fixtures/seed_1_report.txt): the
// population exactly as the generator made it (batch b holds all three genes of chromosomes 10b to
// 10b + 9).
inline constexpr std::string_view kSeedOnePopulation[] = {
    "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa", "++*-a/aaaaaaa/-*a/+aaaaaaa*-+*aaaaaaaaa",
    "*/*+*/aaaaaaa**--a*aaaaaaa++-*+aaaaaaaa", "*/-a*+aaaaaaa/*/*/*aaaaaaa+/---*aaaaaaa",
    "--/a*-aaaaaaa+//+aaaaaaaaa+---/-aaaaaaa", "**+++*aaaaaaa*a*+/+aaaaaaa+a+a-+aaaaaaa",
    "//*+**aaaaaaa-+a+-*aaaaaaa**a-+aaaaaaaa", "++a++/aaaaaaa-*+aa/aaaaaaa-*+a--aaaaaaa",
    "/-aa+aaaaaaaa*//**-aaaaaaa*-aa-+aaaaaaa", "-+a-*+aaaaaaa/*/+*aaaaaaaa+-/+-/aaaaaaa",
    "/++/-/aaaaaaa-a-*a/aaaaaaa/a/a/+aaaaaaa", "+*-*//aaaaaaa*+a-/+aaaaaaa+a/a-+aaaaaaa",
    "/+-*aaaaaaaaa//+***aaaaaaa/-/-*+aaaaaaa", "/-a-/-aaaaaaa/*-/a*aaaaaaa+/a+-aaaaaaaa",
    "-**++aaaaaaaa-*-a+aaaaaaaa--+///aaaaaaa", "+++--*aaaaaaa+aa-+/aaaaaaa-**aa*aaaaaaa",
    "+/a-*-aaaaaaa-//-a+aaaaaaa/*-*aaaaaaaaa", "-++*/+aaaaaaa+---a+aaaaaaa*++a*aaaaaaaa",
    "*a-/*/aaaaaaa-a+a/*aaaaaaa+-a+**aaaaaaa", "--/*a-aaaaaaa*-+/*+aaaaaaa+/a/-*aaaaaaa",
    "-*+*/-aaaaaaa--aa-/aaaaaaa*-/a*aaaaaaaa", "/a*/a/aaaaaaa++a-++aaaaaaa--/a+aaaaaaaa",
    "*-a*//aaaaaaa/++aa*aaaaaaa+*a*+/aaaaaaa", "---++-aaaaaaa+/-/-/aaaaaaa/-a*/-aaaaaaa",
    "*-+*+-aaaaaaa//+-**aaaaaaa--a*/+aaaaaaa", "+a-+*/aaaaaaa+*-a*/aaaaaaa/aaa++aaaaaaa",
    "*/a//aaaaaaaa-**a-+aaaaaaa+-*--/aaaaaaa", "+*a/*-aaaaaaa+-aa-/aaaaaaa-*a*/*aaaaaaa",
    "*+*/a+aaaaaaa--/*a+aaaaaaa--*+*+aaaaaaa", "-//-+/aaaaaaa-a*+*/aaaaaaa-+/a+-aaaaaaa"};
static_assert(std::size(kSeedOnePopulation) == kChromosomeCount);

// The population in both representations, every chromosome `filler` until Set.
struct LiteralPopulation {
  static constexpr std::string_view kAllTerminals = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

  explicit LiteralPopulation(std::string_view filler = kAllTerminals) {
    for (std::size_t i = 0; i < kChromosomeCount; ++i) Set(i, filler);
  }

  // Writes a 39-character chromosome into row i of both representations; a
  // character outside "*+-/a" gets code 0.
  void Set(std::size_t chromosome, std::string_view text) {
    assert(text.size() == genome::kRowLength);
    for (std::size_t position = 0; position < genome::kRowLength; ++position) {
      symbols[chromosome * genome::kRowLength + position] = text[position];
      codes[chromosome * genome::kRowLength + position] = CodeOf(text[position]);
    }
  }

  // Row i of the symbol representation as a string.
  std::string SymbolsOf(std::size_t chromosome) const {
    return std::string(symbols.data() + chromosome * genome::kRowLength, genome::kRowLength);
  }

  PopulationCodes codes{};
  std::array<char, genome::kPopulationCodeCount> symbols{};
};

}  // namespace gep::test_support
