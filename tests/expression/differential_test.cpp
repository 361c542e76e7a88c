// The planned evaluation against the reference grid walk: random chromosomes over
// the whole vocabulary, and fitness cases chosen to provoke every rejection.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "random/generator.hpp"
#include "support/population_builder.hpp"
#include "support/reference_grid.hpp"

namespace gep::expression {
namespace {

using population_builder::LiteralPopulation;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kVocabulary = "QFTELa*/%P+-";

// Values of `a` that drive every function outside its domain or past the double
// range: zero divisors (a - a, a % a of 0), negative roots and logarithms,
// overflow to +infinity, NaN, integers at and beyond the remainder bounds, and
// fractions as exponents of negative bases.
genome::FitnessCases CasesOf(const std::array<double, kCaseCount>& values) {
  genome::FitnessCases cases{};
  for (std::size_t k = 0; k < kCaseCount; ++k) cases[k].a = values[k];
  return cases;
}

// With NaN or +infinity as `a`, almost every tree is rejected at that case.
constexpr std::size_t kNaNCaseSet = 3;
constexpr std::size_t kInfinityCaseSet = 4;

std::vector<genome::FitnessCases> ProvokingCaseSets() {
  return {
      genome::MakeFitnessCases(),
      CasesOf({0.0, -1.0, 1.0, 0.5, -0.5, 2.0, -2.0, 3.0, -3.0, 10.0}),
      CasesOf({1e308, -1e308, 1e200, 700.0, 710.0, -745.0, 1e-300, 5e-324, -5e-324, 1.5}),
      CasesOf({kNaN, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5, 3.0, -3.0}),
      CasesOf({kInf, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5, 3.0, -3.0}),
      CasesOf({-kInf, -0.0, 0.0, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5}),
      CasesOf({2147483647.0, -2147483647.0, -2147483648.0, 2147483648.0, 46341.0, -46341.0, 7.0,
               -7.0, 65536.0, 1e10}),
      CasesOf({2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 0.0}),
      CasesOf({-9.4326, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}),
  };
}

// A well-formed chromosome: any vocabulary symbol in each head, `a` in each tail.
std::string RandomChromosome(random::RandomSource& rng) {
  std::string text;
  for (int gene = 0; gene < genome::kGeneCount; ++gene) {
    for (int position = 0; position < genome::kHeadLength; ++position) {
      const int entry = rng.DrawInRange(0, static_cast<int>(kVocabulary.size()) - 1, 0);
      text += kVocabulary[static_cast<std::size_t>(entry)];
    }
    text.append(static_cast<std::size_t>(genome::kTailLength), 'a');
  }
  return text;
}

struct Tally {
  int viable = 0;
  int rejected = 0;
};

// Evaluates one population both ways and compares marks and the values of every
// viable chromosome bit for bit.
void ExpectSameEvaluation(const LiteralPopulation& population, const genome::FitnessCases& cases,
                          GeneValueCache& cache, Tally& tally) {
  genome::HeapAllocation heap;
  const double limit = genome::ComputeOverflowLimit();
  std::array<char, kParseTreeCells> parseTree{};
  const Evaluation expected = reference::EvaluateParseTrees(
      heap, parseTree,
      reference::TranslateToParseTree(heap, population.symbols, population.codes, parseTree), cases,
      limit);
  TreeShapes shapes;
  const Evaluation actual = EvaluateParseTrees(
      heap, TranslateToParseTree(heap, population.symbols, shapes), shapes, cases, limit, cache);
  for (std::size_t i = 0; i < population_builder::kChromosomeCount; ++i) {
    SCOPED_TRACE(testing::Message() << "chromosome " << i << ": " << population.SymbolsOf(i));
    ASSERT_EQ(actual.marks[i], expected.marks[i]);
    if (expected.marks[i] != kViable) {
      ++tally.rejected;
      continue;
    }
    ++tally.viable;
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      for (std::size_t k = 0; k < kCaseCount; ++k) {
        const std::size_t index = GeneValueIndex(i, gene, k);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(actual.geneValues[index]),
                  std::bit_cast<std::uint64_t>(expected.geneValues[index]))
            << "gene " << gene << " case " << k << ": " << actual.geneValues[index] << " vs "
            << expected.geneValues[index];
      }
    }
  }
}

// One cache serves every population and case set, as across a run's generations
// and across a test's substituted cases.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverTheWholeVocabulary) {
  random::GeneratorState state(20261212);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  const std::vector<genome::FitnessCases> caseSets = ProvokingCaseSets();
  std::vector<Tally> tallies(caseSets.size());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t set = 0; set < caseSets.size(); ++set) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", case set " << set);
      for (int generation = 0; generation < 25; ++generation) {
        LiteralPopulation population;
        for (std::size_t i = 0; i < population_builder::kChromosomeCount; ++i) {
          population.Set(i, RandomChromosome(rng));
        }
        ExpectSameEvaluation(population, caseSets[set], *cache, tallies[set]);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Every case set rejects, and viable chromosomes leave values to compare.
  for (std::size_t set = 0; set < caseSets.size(); ++set) {
    SCOPED_TRACE(testing::Message() << "case set " << set);
    EXPECT_GT(tallies[set].rejected, 0);
    if (set != kNaNCaseSet && set != kInfinityCaseSet) {
      EXPECT_GT(tallies[set].viable, 0);
    }
  }
}

// The run's own vocabulary, as in a run: heads of "*+-/a" only.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverTheRunsSymbols) {
  random::GeneratorState state(117);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  constexpr std::string_view kRunSymbols = "*+-/a";
  Tally tally;
  for (int generation = 0; generation < 200; ++generation) {
    LiteralPopulation population;
    for (std::size_t i = 0; i < population_builder::kChromosomeCount; ++i) {
      std::string text;
      for (int gene = 0; gene < genome::kGeneCount; ++gene) {
        for (int position = 0; position < genome::kHeadLength; ++position)
          text += kRunSymbols[static_cast<std::size_t>(rng.DrawInRange(0, 4, 0))];
        text.append(static_cast<std::size_t>(genome::kTailLength), 'a');
      }
      population.Set(i, text);
    }
    ExpectSameEvaluation(population, cases, *cache, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

}  // namespace
}  // namespace gep::expression
