/*
 * Checks each work-copy operator against a reference that runs the same rewrite through the
 * literal frame and replays every random draw in the same order. Each Literal function hands
 * RewriteDrawnRows or RewriteDrawnPairs a name, a count and a lambda that draws its own parameters
 * and rewrites one source row or pair into a target. The replay test runs both sides on copies of
 * one random population for several generations, mutating first. After every operator it requires
 * equal codes, equal generator states and equal recorded allocation names. A second test compares
 * the two ExchangeStretch versions over every stretch bound, valid or not.
 */
#include "operators/work_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "genome/symbol_set.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/mutation.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "random/generator.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_work_copy.hpp"

namespace gep::operators {
namespace {

using Population = std::array<std::int32_t, genome::kPopulationCodes>;

// Random heads over all five codes, tails of the terminal: a valid population.
Population RandomPopulation(std::mt19937& engine) {
  // Head codes come from 1 to 5; tail positions get only 5, the code the comment above calls the
  // terminal.
  std::uniform_int_distribution<std::int32_t> code(1, 5);
  Population codes{};
  for (std::size_t index = 0; index < codes.size(); ++index) {
    // index % kRowLength gives the position within its row, and % kGeneLength then gives the
    // position within its gene, which is a head position when below kHeadLength.
    const auto position =
        index % genome::kRowLength % static_cast<std::size_t>(genome::kGeneLength);
    codes[index] = position < static_cast<std::size_t>(genome::kHeadLength) ? code(engine) : 5;
  }
  return codes;
}

// Each operator of the program through the literal frame: the same row and
// pair rewrites, drawn in the same order, as src/operators hands its frames.
void LiteralTransposeRis(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                         std::span<std::int32_t> codes) {
  test_support::reference::RewriteDrawnRows<std::int32_t>(
      rng, allocation, codes, "pCromossomaPosTransp",
      test_support::DefaultParameters().risTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        // The draw order is part of what is compared: gene, then start, then the length index only
        // when a root exists.
        const int geneStart = genome::kGeneLength * rng.DrawInRange(0, genome::kGeneCount - 1, 0);
        const int start = rng.DrawInRange(geneStart + 1, geneStart + 4, 0);
        // Head length 6 and scan limit 4 match the default experiment; the root is the first
        // function found from start up to G+4.
        const std::optional<int> root = FindRisRoot(source, geneStart, 6, 4, start);
        // With no root, no length is drawn, so this case costs exactly the two draws above.
        if (!root) return;
        // The 1..3 draw, less one, picks one of the three configured element lengths by index.
        const int length =
            test_support::DefaultParameters()
                .risElementLengths[static_cast<std::size_t>(rng.DrawInRange(1, 3, 0) - 1)];
        ApplyRisTransposition(source, target, geneStart, 6, *root, length);
      });
}

void LiteralTransposeIs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                        std::span<std::int32_t> codes) {
  test_support::reference::RewriteDrawnRows<std::int32_t>(
      rng, allocation, codes, "pCromossomaPosInser",
      test_support::DefaultParameters().isTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        // IS draws four values in this order: gene, element start anywhere up to four before the
        // chromosome's end, insertion site G+1 or G+2, then the length index.
        const int geneStart = genome::kGeneLength * rng.DrawInRange(0, genome::kGeneCount - 1, 0);
        const int elementStart = rng.DrawInRange(0, genome::kChromosomeLength - 4, 0);
        const int site = rng.DrawInRange(geneStart + 1, geneStart + 2, 0);
        const int length =
            test_support::DefaultParameters()
                .isElementLengths[static_cast<std::size_t>(rng.DrawInRange(1, 3, 0) - 1)];
        ApplyIsTransposition(source, target, geneStart, 6, elementStart, site, length);
      });
}

void LiteralTransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                          std::span<std::int32_t> codes) {
  // Gene transposition writes 16-bit targets, unlike the two transpositions above, which write
  // int32_t.
  test_support::reference::RewriteDrawnRows<std::uint16_t>(
      rng, allocation, codes, "pCromPosGenTransp",
      test_support::DefaultParameters().geneTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::uint16_t> target) {
        // The gene is drawn from 1 upward, so gene 0 is never the one chosen.
        test_support::reference::ApplyGeneTransposition(
            source, target, 13, rng.DrawInRange(1, genome::kGeneCount - 1, 0));
      });
}

// Shared frame for the three recombinations: each pair draws its stretch through drawStretch and
// exchanges codes from first up to but not including last.
template <typename DrawStretch>
void LiteralRecombine(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      std::span<std::int32_t> codes, const char* name, int count,
                      DrawStretch drawStretch) {
  test_support::reference::RewriteDrawnPairs<std::uint16_t>(
      rng, allocation, codes, name, count,
      [&drawStretch](std::span<const std::int32_t> sourceA, std::span<const std::int32_t> sourceB,
                     std::span<std::uint16_t> targetA, std::span<std::uint16_t> targetB) {
        const auto [first, last] = drawStretch();
        test_support::reference::ExchangeStretch(sourceA, sourceB, targetA, targetB, first, last);
      });
}

void LiteralRecombineOnePoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                              std::span<std::int32_t> codes) {
  // Declared outside the lambda so that each pair's point draw receives the previous pair's point,
  // starting from 0, in one chain across the whole call.
  int previousPoint = 0;
  LiteralRecombine(rng, allocation, codes, "pCromossomaPosRec",
                   test_support::DefaultParameters().onePointRecombinationCount, [&] {
                     // With 39-code chromosomes the stretch runs from the point to the end, so
                     // point 38 exchanges only position 38.
                     previousPoint =
                         rng.DrawInRange(1, genome::kChromosomeLength - 1, previousPoint);
                     return std::array<int, 2>{previousPoint, genome::kChromosomeLength};
                   });
}

void LiteralRecombineTwoPoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                              std::span<std::int32_t> codes) {
  LiteralRecombine(rng, allocation, codes, "pCromPosRec2P",
                   test_support::DefaultParameters().twoPointRecombinationCount, [&] {
                     // The second point is drawn after the first and strictly above it, so the
                     // stretch is never empty.
                     const int first = rng.DrawInRange(1, 32, 0);
                     const int second =
                         rng.DrawInRange(first + 1, genome::kChromosomeLength - 1, 0);
                     return std::array<int, 2>{first, second};
                   });
}

void LiteralRecombineGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                          std::span<std::int32_t> codes) {
  LiteralRecombine(
      rng, allocation, codes, "pCromPosGeneRec",
      test_support::DefaultParameters().geneRecombinationCount, [&] {
        // A whole gene: gene 2 gives the stretch 26 to 39.
        const int gene = rng.DrawInRange(0, genome::kGeneCount - 1, 0);
        return std::array<int, 2>{gene * genome::kGeneLength, (gene + 1) * genome::kGeneLength};
      });
}

using Operator = void (*)(random::RandomSource&, genome::AllocationPolicy&,
                          std::span<std::int32_t>);
using FastOperator = void (*)(random::RandomSource&, genome::AllocationPolicy&,
                              const genome::RunParameters&, ChromosomeList&,
                              std::span<std::int32_t>);

// Both sides call this same mutation with a 51-entry point buffer. Mutation itself is therefore
// not compared here; only its effect on the later operators is.
void Mutate(random::RandomSource& rng, std::span<std::int32_t> codes) {
  std::vector<int> points(51);
  MutatePopulation(rng, test_support::DefaultParameters(), points, codes);
}

// The codes found at one position across all 30 chromosomes, sorted.
std::vector<std::int32_t> Column(const Population& population, std::size_t position) {
  std::vector<std::int32_t> column;
  for (std::size_t chromosome = 0; chromosome < test_support::kChromosomeCount; ++chromosome) {
    column.push_back(population[genome::kRowLength * chromosome + position]);
  }
  // Sorting turns the column into a multiset, so an exchange between chromosomes at the same
  // position leaves it equal even though codes change rows.
  std::ranges::sort(column);
  return column;
}

// The operators in the order a generation applies them (mutation, which needs
// no work copy, runs on both sides in between, so later operators meet its
// changes), each run by src/operators and by its reference, the literal frame
// with the draws replayed, on copies of one population: the same codes, the
// same generator state and the same creations after every operator, over many
// seeds and populations. The recombinations, which only exchange, also keep
// the codes of every position among the chromosomes.
TEST(OperatorReplayTest, EveryOperatorMatchesItsReference) {
  struct Row {
    const char* name;
    FastOperator fast;
    Operator reference;
    // Set only for the recombinations, which move codes between chromosomes without moving them
    // along the row.
    bool keepsColumns;
  };
  const Row kOperators[] = {
      {"RIS", TransposeRisElements, LiteralTransposeRis, false},
      {"IS", TransposeIsElements, LiteralTransposeIs, false},
      {"gene transposition", test_support::NoConstants<TransposeGene>, LiteralTransposeGene, false},
      {"one-point", test_support::NoConstants<RecombineOnePoint>, LiteralRecombineOnePoint, true},
      {"two-point", test_support::NoConstants<RecombineTwoPoint>, LiteralRecombineTwoPoint, true},
      {"gene recombination", test_support::NoConstants<RecombineGene>, LiteralRecombineGene, true},
  };
  // One engine serves all seeds, so each seed starts from a fresh population.
  std::mt19937 engine(7);
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Population fastCodes = RandomPopulation(engine);
    Population literalCodes = fastCodes;
    // Both generator states start from the same seed-derived value.
    random::GeneratorState fastState(seed * 2654435761U);
    random::GeneratorState literalState(seed * 2654435761U);
    random::RandomSource fastRng(fastState);
    random::RandomSource literalRng(literalState);
    test_support::RecordingAllocation fastAllocation;
    test_support::RecordingAllocation literalAllocation;
    // Five rounds let each operator meet populations already changed by mutation and by the
    // operators before it.
    for (int generation = 0; generation < 5; ++generation) {
      Mutate(fastRng, fastCodes);
      Mutate(literalRng, literalCodes);
      for (const Row& op : kOperators) {
        SCOPED_TRACE(testing::Message()
                     << op.name << ", seed " << seed << ", round " << generation);
        // Kept so the columns can be compared after an exchange operator.
        const Population before = fastCodes;
        test_support::WithDefaults(op.fast, fastRng, fastAllocation, fastCodes);
        op.reference(literalRng, literalAllocation, literalCodes);
        // ASSERT stops at the first mismatch, since every later operator would start from
        // different codes.
        ASSERT_EQ(fastCodes, literalCodes);
        for (std::size_t position = 0; op.keepsColumns && position < genome::kRowLength;
             ++position) {
          ASSERT_EQ(Column(fastCodes, position), Column(before, position))
              << "position " << position;
        }
        // Equal states show that both sides consumed the same number of draws.
        ASSERT_EQ(fastState.value(), literalState.value());
        // The recorded allocation names must match in the same order after every operator.
        ASSERT_EQ(fastAllocation.names, literalAllocation.names);
      }
    }
  }
}

// Every stretch, including empty, reversed and out-of-row ones, over random
// rows (codes of any 16-bit value): the same two rows as the test at every
// position.
TEST(WorkCopyFrameTest, ExchangeStretchMatchesTheTestAtEveryPosition) {
  std::mt19937 engine(3);
  // Values reach 70000, beyond what the uint16_t targets hold, so the comparison also covers how
  // each side stores such codes.
  std::uniform_int_distribution<std::int32_t> code(0, 70000);
  for (int round = 0; round < 20; ++round) {
    std::array<std::int32_t, genome::kRowLength> sourceA{};
    std::array<std::int32_t, genome::kRowLength> sourceB{};
    for (std::size_t position = 0; position < genome::kRowLength; ++position) {
      sourceA[position] = code(engine);
      sourceB[position] = code(engine);
    }
    // Bounds from -2 to two past the chromosome length cover empty stretches (first equal to
    // last), reversed ones (first above last) and out-of-row ones, alongside every valid stretch.
    for (int first = -2; first <= genome::kChromosomeLength + 2; ++first) {
      for (int last = -2; last <= genome::kChromosomeLength + 2; ++last) {
        // Zeroed targets make any position that one side leaves unwritten show up as 0 against the
        // other side's value.
        std::array<std::uint16_t, genome::kRowLength> fastA{};
        std::array<std::uint16_t, genome::kRowLength> fastB{};
        std::array<std::uint16_t, genome::kRowLength> literalA{};
        std::array<std::uint16_t, genome::kRowLength> literalB{};
        ExchangeStretch(RecombiningPair{sourceA, sourceB, fastA, fastB}, first, last);
        test_support::reference::ExchangeStretch(sourceA, sourceB, literalA, literalB, first, last);
        ASSERT_EQ(fastA, literalA) << first << ".." << last;
        ASSERT_EQ(fastB, literalB) << first << ".." << last;
      }
    }
  }
}

}  // namespace
}  // namespace gep::operators
