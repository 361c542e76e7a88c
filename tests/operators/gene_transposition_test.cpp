#include "operators/gene_transposition.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "genome/buffer.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"
#include "support/chromosome_codes.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_work_copy.hpp"

namespace gep::operators {
namespace {

using test_support::Codes;
using test_support::Digits;

constexpr const char* kGene0 = "1234555555555";
constexpr const char* kGene1 = "4321555555555";
constexpr const char* kGene2 = "2143555555555";

std::string Genes(const std::string& first, const std::string& second, const std::string& third) {
  return first + " " + second + " " + third;
}

TEST(ApplyGeneTranspositionTest, MovesTheGeneToTheFrontAndShiftsTheOnesBefore) {
  struct Case {
    int gene;
    std::string expected;
  };
  const Case kCases[] = {
      {1, Genes(kGene1, kGene0, kGene2)},
      {2, Genes(kGene2, kGene0, kGene1)},
  };
  const auto source = Codes(Genes(kGene0, kGene1, kGene2));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gene);
    std::array<std::uint16_t, 39> target{};  // zeros show any position left unwritten
    ApplyGeneTransposition(source, target, 13, c.gene);
    EXPECT_EQ(Digits(target), c.expected);
  }
}

// Rows of one to five genes of 1 to 15 codes (any 16-bit value), every gene
// moved: the same row as the literal position-by-position move.
TEST(ApplyGeneTranspositionTest, MatchesTheLiteralMoveForEveryShape) {
  std::mt19937 engine(11);
  std::uniform_int_distribution<std::int32_t> code(0, 65535);
  for (int genes = 2; genes <= 5; ++genes) {
    for (int geneLength = 1; geneLength <= 15; ++geneLength) {
      std::vector<std::int32_t> source(static_cast<std::size_t>(genes * geneLength));
      for (std::int32_t& value : source) value = code(engine);
      for (int gene = 1; gene < genes; ++gene) {
        SCOPED_TRACE(testing::Message() << genes << " genes of " << geneLength << ", gene " << gene);
        std::vector<std::uint16_t> fast(source.size());
        std::vector<std::uint16_t> literal(source.size());
        ApplyGeneTransposition(source, fast, geneLength, gene);
        reference::ApplyGeneTransposition(source, literal, geneLength, gene);
        EXPECT_EQ(fast, literal);
      }
    }
  }
}

// The three genes of a row written as digits, "g0 g1 g2".
std::array<std::string, 3> SplitGenes(const std::string& row) {
  return {row.substr(0, 13), row.substr(14, 13), row.substr(28, 13)};
}

TEST(TransposeGeneTest, MovesOneGeneInEachDrawnChromosomeOnly) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto before = test_support::InitialPopulation(seed + 4000);
    auto codes = before;
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    ChromosomeList chosenByOperator(30);
    TransposeGene(rng, heap, test_support::DefaultParameters(), chosenByOperator, codes);

    // The distinct draw, then one gene (1 or 2) per chromosome in list order.
    random::GeneratorState replayState(seed);
    random::RandomSource replay(replayState);
    std::array<std::string, 30> expected;
    for (std::size_t chromosome = 0; chromosome < 30; ++chromosome) {
      expected[chromosome] = test_support::RowDigits(before, chromosome);
    }
    ChromosomeList chosen(30);
    DrawDistinctChromosomes(replay, 30, 3, chosen);
    for (const int index : chosen.indices()) {
      const auto chromosome = static_cast<std::size_t>(index);
      const auto genes = SplitGenes(expected[chromosome]);
      expected[chromosome] = replay.DrawInRange(1, 2, 0) == 1 ? Genes(genes[1], genes[0], genes[2])
                                                              : Genes(genes[2], genes[0], genes[1]);
    }

    for (std::size_t chromosome = 0; chromosome < 30; ++chromosome) {
      SCOPED_TRACE(testing::Message() << "chromosome " << chromosome);
      EXPECT_EQ(test_support::RowDigits(codes, chromosome), expected[chromosome]);
    }
    EXPECT_EQ(state.value(), replayState.value());
  }
}

TEST(TransposeGeneTest, MissingWorkCopyFailsWithItsNameAndKeepsThePopulation) {
  const auto before = test_support::InitialPopulation(7);
  auto codes = before;
  random::GeneratorState state(12345);
  random::RandomSource rng(state);
  genome::FailNthCreation allocation("pCromPosGenTransp", 1);
  ChromosomeList chosen(30);
  EXPECT_EQ(test_support::OutOfMemoryMessage([&] {
              TransposeGene(rng, allocation, test_support::DefaultParameters(), chosen, codes);
            }),
            "Error! No memory for pCromPosGenTransp!!");
  EXPECT_EQ(codes, before);
}

}  // namespace
}  // namespace gep::operators
