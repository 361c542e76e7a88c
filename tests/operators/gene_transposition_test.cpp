/*
 * Tests ApplyGeneTransposition, which writes into a target row the source row with one gene moved
 * to the front and the genes before it shifted one gene on. Fixed rows of three 13-code genes
 * check the layout through their symbols. Random rows over many gene counts and lengths are
 * checked against a literal position-by-position move.
 */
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
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_work_copy.hpp"

namespace gep::operators {
namespace {

using test_support::Codes;
using test_support::Symbols;

constexpr const char* kGene0 = "*+-/aaaaaaaaa";
constexpr const char* kGene1 = "/-+*aaaaaaaaa";
constexpr const char* kGene2 = "+*/-aaaaaaaaa";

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
    // Three genes of 13 codes each fill the 39 positions.
    std::array<std::uint16_t, 39> target{};  // zeros show any position left unwritten
    // The third argument is the gene length and the last the gene to move. The source is const
    // here, so only target takes the result.
    ApplyGeneTransposition(source, target, 13, c.gene);
    EXPECT_EQ(Symbols(target), c.expected);
  }
}

// Rows of one to five genes of 1 to 15 codes (any 16-bit value), every gene
// moved: the same row as the literal position-by-position move.
TEST(ApplyGeneTranspositionTest, MatchesTheLiteralMoveForEveryGeneCountAndLength) {
  std::mt19937 engine(11);
  // Codes span the whole 16-bit range, so a value lost when written to the 16-bit rows would show.
  std::uniform_int_distribution<std::int32_t> code(0, 65535);
  for (int genes = 2; genes <= 5; ++genes) {
    for (int geneLength = 1; geneLength <= 15; ++geneLength) {
      std::vector<std::int32_t> source(static_cast<std::size_t>(genes * geneLength));
      for (std::int32_t& value : source) value = code(engine);
      // Every gene from 1 on is moved in turn; gene 0 already stands at the front.
      for (int gene = 1; gene < genes; ++gene) {
        SCOPED_TRACE(testing::Message()
                     << genes << " genes of " << geneLength << ", gene " << gene);
        std::vector<std::uint16_t> fast(source.size());
        std::vector<std::uint16_t> literal(source.size());
        ApplyGeneTransposition(source, fast, geneLength, gene);
        test_support::reference::ApplyGeneTransposition(source, literal, geneLength, gene);
        EXPECT_EQ(fast, literal);
      }
    }
  }
}

}  // namespace
}  // namespace gep::operators
