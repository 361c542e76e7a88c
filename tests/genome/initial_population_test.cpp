/*
 * Checks that GenerateInitialPopulation, given the default parameters and symbol set, fills both
 * parallel outputs (integer codes and their symbol characters) from a caller-owned generator
 * state. Seed 1 must reproduce a known population. Every gene of several seeds must be well
 * formed: a function at its root, any symbol in the rest of its head, the terminal `a` in its
 * tail, and codes matching the symbols. Further tests check that a call overwrites every element
 * and depends only on the state, and how many steps it takes from the shared generator.
 */
#include "genome/initial_population.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "genome/population.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"

namespace gep::genome {
namespace {

// Both representations of a population, filled with values the generator never writes.
struct Outputs {
  // Code 0 and `#` are never generated, so any element still holding them after a call was never
  // written.
  Outputs() {
    codes.fill(0);
    symbols.fill('#');
  }
  // Chromosome i occupies the row starting at i * kRowLength; with the 39-symbol rows checked
  // below, chromosome 1 is symbols 39 to 77.
  std::string SymbolsOf(std::size_t chromosome) const {
    return std::string(symbols.data() + chromosome * kRowLength, kRowLength);
  }
  // Index i of codes and index i of symbols describe the same position, which ExpectWellFormed
  // checks pair by pair.
  std::array<std::int32_t, kPopulationCodes> codes{};
  std::array<char, kPopulationCodes> symbols{};
};

void Generate(random::GeneratorState& state, Outputs& outputs) {
  // The RandomSource draws from the caller's state, so the state has moved on after the call, as
  // SecondCallReplacesTheWholePopulation and TakesItsDrawsFromTheSharedGenerator rely on.
  random::RandomSource rng(state);
  GenerateInitialPopulation(rng, test_support::DefaultParameters(), SymbolSet{}, outputs.codes,
                            outputs.symbols);
}

// A function at every root, any symbol in the rest of each head, `a` in every
// tail, and codes that match the symbols.
void ExpectWellFormed(const Outputs& outputs) {
  constexpr std::string_view kFunctions = "*+-/";
  constexpr std::string_view kAnySymbol = "*+-/a";
  const auto geneLength = static_cast<std::size_t>(kGeneLength);
  const auto headLength = static_cast<std::size_t>(kHeadLength);
  // Genes are counted across the whole population; with three 13-symbol genes per row, gene 4 is
  // chromosome 1, gene 1, and starts at position 52.
  for (std::size_t gene = 0; gene < kPopulationCodes / geneLength; ++gene) {
    SCOPED_TRACE(testing::Message()
                 << "chromosome " << gene / kGeneCount << " gene " << gene % kGeneCount);
    const std::size_t first = gene * geneLength;
    EXPECT_NE(kFunctions.find(outputs.symbols[first]), std::string_view::npos)
        << "root " << outputs.symbols[first];
    for (std::size_t j = 1; j < headLength; ++j) {
      EXPECT_NE(kAnySymbol.find(outputs.symbols[first + j]), std::string_view::npos)
          << "head position " << j;
    }
    for (std::size_t j = headLength; j < geneLength; ++j) {
      EXPECT_EQ(outputs.symbols[first + j], 'a') << "tail position " << j;
    }
  }
  // ASSERT stops at the first mismatch, so a wrong mapping reports one element instead of the
  // whole population.
  for (std::size_t index = 0; index < kPopulationCodes; ++index) {
    ASSERT_EQ(outputs.codes[index], test_support::CodeOf(outputs.symbols[index]))
        << "element " << index << " symbol " << outputs.symbols[index];
  }
}

using test_support::kSeedOnePopulation;

TEST(InitialPopulationTest, SeedOneGivesTheKnownFirstChromosome) {
  random::GeneratorState state(1);
  Outputs outputs;
  Generate(state, outputs);
  const std::string first = outputs.SymbolsOf(0);
  EXPECT_EQ(first.substr(0, 13), "*-*a++aaaaaaa");  // gene 0: head * - * a + +
  EXPECT_EQ(first[13], '/');                        // gene 1 starts with /
  EXPECT_EQ(first[26], '/');                        // gene 2 starts with /
  EXPECT_EQ(first, "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa");
  EXPECT_EQ(test_support::Symbols(std::span(outputs.codes).first(6)), "*-*a++");
}

TEST(InitialPopulationTest, SeedOneGivesTheReportedPopulation) {
  random::GeneratorState state(1);
  Outputs outputs;
  Generate(state, outputs);
  for (std::size_t i = 0; i < std::size(kSeedOnePopulation); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outputs.SymbolsOf(i), kSeedOnePopulation[i]);
  }
  ExpectWellFormed(outputs);
}

TEST(InitialPopulationTest, EveryGeneIsWellFormedAndBothRepresentationsAgree) {
  // The seeds include both ends of the 32-bit range, 0 and 4294967295.
  for (const std::uint32_t seed : {0U, 1U, 2U, 117U, 12345U, 1700000000U, 4294967295U}) {
    SCOPED_TRACE(seed);
    random::GeneratorState state(seed);
    Outputs outputs;
    Generate(state, outputs);
    ExpectWellFormed(outputs);
  }
}

// With seed 12345, each function symbol must appear at some root and somewhere in the rest of the
// heads; `a` is checked only there, because a root is never a terminal.
TEST(InitialPopulationTest, HeadsUseEverySymbol) {
  random::GeneratorState state(12345);
  Outputs outputs;
  Generate(state, outputs);
  std::string roots;
  std::string restOfHeads;
  for (std::size_t gene = 0; gene < kPopulationCodes / kGeneLength; ++gene) {
    roots += outputs.symbols[gene * kGeneLength];
    for (std::size_t j = 1; j < kHeadLength; ++j)
      restOfHeads += outputs.symbols[gene * kGeneLength + j];
  }
  for (const char symbol : std::string_view("*+-/")) {
    SCOPED_TRACE(symbol);
    EXPECT_NE(roots.find(symbol), std::string::npos);
    EXPECT_NE(restOfHeads.find(symbol), std::string::npos);
  }
  EXPECT_NE(restOfHeads.find('a'), std::string::npos);
}

// What a call leaves depends only on the generator state, not on what the
// outputs held before: nothing of the previous population survives.
TEST(InitialPopulationTest, SecondCallReplacesTheWholePopulation) {
  random::GeneratorState state(1);
  Outputs outputs;
  Generate(state, outputs);
  const Outputs firstPopulation = outputs;

  // Starting a second generator from the state left by the first call predicts what the second
  // call on the reused outputs must produce.
  random::GeneratorState sameState(state.value());
  Outputs fresh;
  Generate(sameState, fresh);

  Generate(state, outputs);
  EXPECT_EQ(outputs.codes, fresh.codes);
  EXPECT_EQ(outputs.symbols, fresh.symbols);
  EXPECT_EQ(state.value(), sameState.value());
  ExpectWellFormed(outputs);
  std::size_t unchangedChromosomes = 0;
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    if (outputs.SymbolsOf(i) == firstPopulation.SymbolsOf(i)) ++unchangedChromosomes;
  }
  // A few identical chromosomes could come about by chance; three or more would suggest the first
  // population survived.
  EXPECT_LT(unchangedChromosomes, 3U);
}

TEST(InitialPopulationTest, OverwritesEveryElementOfBothOutputs) {
  random::GeneratorState state(2);
  Outputs outputs;  // code 0 and '#' everywhere: neither is ever generated
  Generate(state, outputs);
  EXPECT_EQ(std::ranges::count(outputs.codes, 0), 0);
  EXPECT_EQ(std::ranges::count(outputs.symbols, '#'), 0);
}

// Every later draw of the run depends on how many steps the population takes
// from the shared generator: seed 1 gives the first population of its kept
// report after 1066 steps.
TEST(InitialPopulationTest, TakesItsDrawsFromTheSharedGenerator) {
  random::GeneratorState state(1);
  Outputs outputs;
  Generate(state, outputs);
  EXPECT_EQ(outputs.SymbolsOf(0), "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa");
  EXPECT_EQ(outputs.SymbolsOf(1), "++*-a/aaaaaaa/-*a/+aaaaaaa*-+*aaaaaaaaa");
  random::GeneratorState counter(1);
  for (int step = 0; step < 1066; ++step) counter.Advance();
  EXPECT_EQ(state.value(), counter.value());
}

}  // namespace
}  // namespace gep::genome
