// The operators with random constants: the four that work on domains and
// constants, and the existing ones that carry constants with their genes.

#include "genome/constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "operators/constant_mutation.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/domain_inversion.hpp"
#include "operators/domain_mutation.hpp"
#include "operators/domain_transposition.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/recombination.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

// Two genes of head 2 over "+", so tails of 3, and five constants with a
// domain of five positions: ten positions a gene.
genome::RunParameters SmallParameters(int populationSize) {
  experiment::Experiment experiment;
  experiment.populationSize = populationSize;
  experiment.genes = 2;
  experiment.headLength = 2;
  experiment.functions = "+";
  experiment.constants = 5;
  experiment.constantDomainLength = 5;
  // ResolveRunParameters derives from these a gene length of 10 and an expressed length of 5 (head
  // 2 plus tail 3). The fixture below writes those numbers out as literals, so changing any field
  // here breaks its offsets.
  return experiment::ResolveRunParameters(experiment);
}

// The codes of a domain whose positions hold these indices.
std::vector<std::int32_t> IndexCodes(const genome::RunParameters& params,
                                     const std::vector<int>& indices) {
  std::vector<std::int32_t> codes;
  // Each index goes through ConstantIndexCode on its own. DomainIndices turns codes back into
  // indices by subtracting the code of index 0, so the tests read the codes of successive indices
  // as successive numbers.
  for (const int index : indices) codes.push_back(genome::ConstantIndexCode(params, index));
  return codes;
}

// A chromosome whose heads and tails hold their own codes and whose gene g
// domain holds the indices `domains[g]`.
std::vector<std::int32_t> ChromosomeWithDomains(const genome::RunParameters& params,
                                                const std::vector<std::vector<int>>& domains) {
  std::vector<std::int32_t> row;
  for (const std::vector<int>& domain : domains) {
    // Head positions take code 1 and tail positions code 2, the code just past the single function
    // "+". The five domain codes follow, so a gene's domain starts at its position 5.
    row.insert(row.end(), {1, 2, 2, 2, 2});
    const std::vector<std::int32_t> codes = IndexCodes(params, domain);
    row.insert(row.end(), codes.begin(), codes.end());
  }
  return row;
}

// Reads one gene's domain back as indices, starting past its head and tail at gene * geneLength +
// expressedLength. Gene 1 of the small parameters starts at 1 * 10 + 5 = 15 and runs to 19.
std::vector<int> DomainIndices(const genome::RunParameters& params,
                               std::span<const std::int32_t> row, int gene) {
  std::vector<int> indices;
  const int start = gene * params.geneLength + params.expressedLength();
  for (int position = start; position < start + params.domainLength; ++position) {
    indices.push_back(row[static_cast<std::size_t>(position)] -
                      genome::ConstantIndexCode(params, 0));
  }
  return indices;
}

TEST(DomainStretchTest, InversionReversesOnlyTheStretchOfItsGene) {
  const genome::RunParameters params = SmallParameters(1);
  struct Case {
    int first;
    int last;
    std::vector<int> expected;
  };
  // The stretch is inclusive at both ends: 1 to 2 swaps the second and third positions, and 0 to 4
  // reverses all five.
  const Case kCases[] = {
      {0, 4, {4, 3, 2, 1, 0}},
      {1, 2, {0, 2, 1, 3, 4}},
      {3, 4, {0, 1, 2, 4, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
    std::vector<std::int32_t> row =
        ChromosomeWithDomains(params, {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}});
    // Only gene 1 is named. The expected row keeps gene 0's domain and every head and tail, so a
    // write past the stretch or into another gene fails the comparison.
    InvertDomainStretch(params, row, 1, c.first, c.last);
    EXPECT_EQ(row, ChromosomeWithDomains(params, {{0, 1, 2, 3, 4}, c.expected}));
  }
}

TEST(DomainStretchTest, TranspositionCopiesTheStretchAndKeepsTheDomainsLength) {
  const genome::RunParameters params = SmallParameters(1);
  struct Case {
    int first;
    int last;
    int site;
    std::vector<int> expected;
  };
  const Case kCases[] = {
      {0, 1, 3, {0, 1, 2, 0, 1}},  // towards the end: the last positions are lost
      {3, 4, 0, {3, 4, 0, 1, 2}},  // to the front
      {1, 3, 1, {0, 1, 2, 3, 1}},  // at its own start: the stretch repeats
      {2, 2, 4, {0, 1, 2, 3, 2}},  // one position onto the last
      {0, 4, 0, {0, 1, 2, 3, 4}},  // the whole domain onto itself
      {1, 4, 3, {0, 1, 2, 1, 2}},  // cut short by the domain's end
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.last << " at " << c.site);
    std::vector<std::int32_t> row =
        ChromosomeWithDomains(params, {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}});
    // The stretch is inserted before site and the domain is then cut back to five positions. For 1
    // to 4 at 3, that gives 0 1 2, then 1 2 3 4, then 3 4, of which 0 1 2 1 2 is kept.
    CopyDomainStretch(params, row, 0, c.first, c.last, c.site);
    EXPECT_EQ(row, ChromosomeWithDomains(params, {c.expected, {0, 1, 2, 3, 4}}));
  }
}

// Each domain operator over a population of three, with a fixed seed, against
// its draws made again in the order its comment states: the same changes and
// no other, and the generator left in the same state.
class DomainOperatorTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kSeed = 2718;
  genome::RunParameters params_ = SmallParameters(3);
  std::vector<std::int32_t> codes_ = Population();
  std::vector<double> constants_ = Constants();
  // The operator draws from rng_ and the replay from replay_, two states started from the same
  // seed. The expected population matches only if the replay makes the same draws in the same
  // order, and ExpectReplayedState then compares the two states.
  random::GeneratorState state_{kSeed};
  random::RandomSource rng_{state_};
  random::GeneratorState replayState_{kSeed};
  random::RandomSource replay_{replayState_};
  // A list over the three chromosomes, handed to the operators that choose chromosomes and
  // refilled by each of them.
  ChromosomeList chosen_{3};

  std::vector<std::int32_t> Population() const {
    std::vector<std::int32_t> codes;
    for (int chromosome = 0; chromosome < 3; ++chromosome) {
      const std::vector<std::int32_t> row =
          ChromosomeWithDomains(params_, {{0, 1, 2, 3, 4}, {4, chromosome, 2, 0, 1}});
      codes.insert(codes.end(), row.begin(), row.end());
    }
    return codes;
  }
  std::vector<double> Constants() const {
    // Three chromosomes of two genes with five constants each make 30. The value i + 0.5 makes
    // every one distinct, so a replaced constant shows.
    std::vector<double> constants(30);
    for (std::size_t i = 0; i < constants.size(); ++i) constants[i] = static_cast<double>(i) + 0.5;
    return constants;
  }
  std::span<std::int32_t> Row(std::vector<std::int32_t>& codes, int chromosome) const {
    return genome::Row(std::span<std::int32_t>(codes), static_cast<std::size_t>(chromosome),
                       static_cast<std::size_t>(params_.chromosomeLength));
  }
  // Equal states mean the operator advanced the generator exactly as many steps as the replay did.
  void ExpectReplayedState() const { EXPECT_EQ(state_.value(), replayState_.value()); }
};

TEST_F(DomainOperatorTest, DomainMutationGivesEachPointAnotherIndex) {
  params_.dcMutationCount = 4;
  std::vector<std::int32_t> expected = codes_;
  for (int mutation = 0; mutation < 4; ++mutation) {
    // The point numbers the 30 domain positions of the population, five to a gene. point / 5 is
    // the gene counted across all chromosomes and point % 5 its place in the domain, so point 13
    // is gene 2 (chromosome 1, gene 0) and lands at 2 * 10 + 5 + 3 = 28.
    const int point = replay_.DrawInRange(1, 30, 0) - 1;
    const auto position = static_cast<std::size_t>(point / 5 * 10 + 5 + point % 5);
    const int current = expected[position] - genome::ConstantIndexCode(params_, 0);
    int index = current;
    while (index == current) index = replay_.DrawInRange(0, 4, 0);
    expected[position] = genome::ConstantIndexCode(params_, index);
  }
  MutateDomains(rng_, params_, codes_);
  // Makes sure the operator changed something, so the equality below is not met by an untouched
  // population.
  EXPECT_NE(codes_, Population());
  EXPECT_EQ(codes_, expected);
  ExpectReplayedState();
}

TEST_F(DomainOperatorTest, DomainInversionReversesOneStretchInEachChosenChromosome) {
  params_.dcInversionCount = 2;
  std::vector<std::int32_t> expected = codes_;
  ChromosomeList replayed(3);
  // All chromosomes are drawn first, then each one's gene and stretch in list order.
  DrawDistinctChromosomes(replay_, 3, 2, replayed);
  for (const int chromosome : replayed.indices()) {
    const int gene = replay_.DrawInRange(0, 1, 0);
    const int first = replay_.DrawInRange(0, 3, 0);
    // last is drawn from first + 1, so a reversed stretch has at least two positions.
    const int last = replay_.DrawInRange(first + 1, 4, 0);
    const auto row = Row(expected, chromosome);
    // The chosen gene's domain starts 5 positions into it. std::reverse takes an end one past
    // last, hence last + 1.
    const auto start = row.begin() + gene * 10 + 5;
    std::reverse(start + first, start + last + 1);
  }
  InvertDomains(rng_, params_, chosen_, codes_);
  EXPECT_NE(codes_, Population());
  EXPECT_EQ(codes_, expected);
  ExpectReplayedState();
}

TEST_F(DomainOperatorTest, DomainTranspositionCopiesOneStretchInEachChosenChromosome) {
  // A count of three over a population of three chooses every chromosome.
  params_.dcTranspositionCount = 3;
  std::vector<std::int32_t> expected = codes_;
  ChromosomeList replayed(3);
  DrawDistinctChromosomes(replay_, 3, 3, replayed);
  for (const int chromosome : replayed.indices()) {
    const int gene = replay_.DrawInRange(0, 1, 0);
    const int first = replay_.DrawInRange(0, 4, 0);
    // Unlike inversion, last may equal first, so a stretch can be a single position.
    const int last = replay_.DrawInRange(first, 4, 0);
    const int site = replay_.DrawInRange(0, 4, 0);
    const auto row = Row(expected, chromosome);
    std::vector<int> domain = DomainIndices(params_, row, gene);
    // Rebuilds what the copy writes: the positions before site, then the stretch, then the rest,
    // after which resize(5) drops what was pushed past the domain's end.
    std::vector<int> moved(domain.begin(), domain.begin() + site);
    moved.insert(moved.end(), domain.begin() + first, domain.begin() + last + 1);
    moved.insert(moved.end(), domain.begin() + site, domain.end());
    moved.resize(5);
    const std::vector<std::int32_t> movedCodes = IndexCodes(params_, moved);
    // Writes the moved indices back as codes over the gene's domain only.
    std::ranges::copy(movedCodes, row.begin() + gene * 10 + 5);
  }
  TransposeDomains(rng_, params_, chosen_, codes_);
  EXPECT_NE(codes_, Population());
  EXPECT_EQ(codes_, expected);
  ExpectReplayedState();
}

TEST_F(DomainOperatorTest, ConstantMutationReplacesEachPointsConstant) {
  params_.constantMutationCount = 3;
  std::vector<double> expected = constants_;
  for (int mutation = 0; mutation < 3; ++mutation) {
    // Points 1 to 30 number the constants directly, so point - 1 indexes the 30 of them, and each
    // new value is drawn right after its point.
    const int point = replay_.DrawInRange(1, 30, 0);
    expected[static_cast<std::size_t>(point - 1)] = genome::DrawConstant(replay_, params_);
  }
  MutateConstants(rng_, params_, constants_);
  EXPECT_NE(constants_, Constants());
  EXPECT_EQ(constants_, expected);
  // Constant mutation touches only the constants; the domains keep the indices they had.
  EXPECT_EQ(codes_, Population());
  ExpectReplayedState();
}

TEST_F(DomainOperatorTest, ACountOfZeroDrawsNothing) {
  params_.dcMutationCount = 0;
  params_.dcInversionCount = 0;
  params_.dcTranspositionCount = 0;
  MutateDomains(rng_, params_, codes_);
  InvertDomains(rng_, params_, chosen_, codes_);
  TransposeDomains(rng_, params_, chosen_, codes_);
  params_.constantMutationCount = 0;
  MutateConstants(rng_, params_, constants_);
  EXPECT_EQ(codes_, Population());
  EXPECT_EQ(constants_, Constants());
  // A state still equal to the seed shows that none of the four operators made a single draw.
  EXPECT_EQ(state_.value(), kSeed);
}

// Chromosome c's gene g has a domain of index c * 2 + g in every position and
// constants tagged 100 c + 10 g + j, so that where a domain and constants come
// from shows wherever they land. Four genes, eight constants each.
class CarriedConstantsTest : public testing::Test {
 protected:
  CarriedConstantsTest() {
    experiment::Experiment experiment;
    experiment.populationSize = 4;
    experiment.genes = 4;
    experiment.headLength = 3;
    experiment.constants = 8;
    experiment.onePointRate = 1.0;
    experiment.twoPointRate = 1.0;
    experiment.geneRecombinationRate = 1.0;
    experiment.geneTranspositionRate = 1.0;
    params_ = experiment::ResolveRunParameters(experiment);
    for (int chromosome = 0; chromosome < 4; ++chromosome) {
      for (int gene = 0; gene < 4; ++gene) {
        for (int position = 0; position < params_.geneLength; ++position) {
          // Domain positions take index chromosome * 2 + gene % 2, which stays under the eight
          // constants (chromosome 3, gene 1 gives 7) and gives the chromosome back on division by
          // 2. Heads take code 1 and tails the first code past the functions.
          codes_.push_back(position >= params_.expressedLength()
                               ? genome::ConstantIndexCode(params_, chromosome * 2 + gene % 2)
                               : (position < params_.headLength ? 1 : params_.functionCount + 1));
        }
        // With j under 10, the tens digit is the gene and the hundreds the chromosome: chromosome
        // 2, gene 3, constant 5 is 235.
        for (int j = 0; j < 8; ++j) constants_.push_back(100 * chromosome + 10 * gene + j);
      }
    }
  }

  // The chromosome and gene whose constants these are.
  static std::pair<int, int> Origin(std::span<const double> geneConstants) {
    // A gene's first constant, j = 0, carries the bare tag, so 230 gives chromosome 2 and gene 3.
    const int tag = static_cast<int>(geneConstants[0]);
    return {tag / 100, tag / 10 % 10};
  }

  genome::RunParameters params_;
  std::vector<std::int32_t> codes_;
  std::vector<double> constants_;
};

// Recombination: the constants of each gene come from the chromosome that
// gave the first position of its domain, and every gene keeps its place.
TEST_F(CarriedConstantsTest, RecombinationsSwapConstantsWithTheDomainsFirstPosition) {
  using Recombination =
      void (*)(random::RandomSource&, genome::AllocationPolicy&, const genome::RunParameters&,
               ChromosomeList&, std::span<std::int32_t>, std::span<double>);
  // The three share one signature, so each is run the same way over the same 40 seeds.
  const Recombination kRecombinations[] = {RecombineOnePoint, RecombineTwoPoint, RecombineGene};
  int exchanged = 0;
  for (const Recombination recombine : kRecombinations) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      // Each run starts from a fresh copy of the population and constants, so seeds do not build
      // on each other.
      std::vector<std::int32_t> codes = codes_;
      std::vector<double> constants = constants_;
      random::GeneratorState state(seed);
      random::RandomSource rng(state);
      genome::HeapAllocation heap;
      ChromosomeList chosen(4);
      recombine(rng, heap, params_, chosen, codes, constants);
      for (std::size_t chromosome = 0; chromosome < 4; ++chromosome) {
        for (std::size_t gene = 0; gene < 4; ++gene) {
          SCOPED_TRACE(testing::Message()
                       << "seed " << seed << ", chromosome " << chromosome << ", gene " << gene);
          const std::size_t domainStart =
              chromosome * static_cast<std::size_t>(params_.chromosomeLength) +
              gene * static_cast<std::size_t>(params_.geneLength) +
              static_cast<std::size_t>(params_.expressedLength());
          // Dividing the first domain position's index by 2 undoes chromosome * 2 + gene % 2, so
          // index 5 came from chromosome 2.
          const int giver = (codes[domainStart] - genome::ConstantIndexCode(params_, 0)) / 2;
          const auto [origin, originGene] = Origin(
              genome::GeneConstants(std::span<const double>(constants), params_, chromosome, gene));
          ASSERT_EQ(origin, giver);
          // The constants must still be their own gene's: a gene keeps its place whichever
          // chromosome it came from.
          ASSERT_EQ(originGene, static_cast<int>(gene));
          exchanged += origin != static_cast<int>(chromosome) ? 1 : 0;
        }
      }
    }
  }
  // At least one gene over all runs must hold another chromosome's constants, or the assertions
  // above would pass on a population nothing had touched.
  EXPECT_GT(exchanged, 0);
}

// Gene transposition: a gene moved to the front takes its domain and
// constants along, and the genes before it move one gene on with theirs.
TEST_F(CarriedConstantsTest, GeneTranspositionMovesConstantsWithTheirGene) {
  int moved = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::vector<std::int32_t> codes = codes_;
    std::vector<double> constants = constants_;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // Each gene's domain names its own gene, so that a move shows.
      const std::size_t inGene = i % static_cast<std::size_t>(params_.geneLength);
      if (inGene >= static_cast<std::size_t>(params_.expressedLength())) {
        // i / geneLength counts genes across the population; with four genes to a chromosome, % 4
        // is the gene's place within its own.
        const auto gene = i / static_cast<std::size_t>(params_.geneLength) % 4;
        codes[i] = genome::ConstantIndexCode(params_, static_cast<int>(gene));
      }
    }
    random::GeneratorState state(seed);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    ChromosomeList chosen(4);
    TransposeGene(rng, heap, params_, chosen, codes, constants);
    for (std::size_t chromosome = 0; chromosome < 4; ++chromosome) {
      for (std::size_t gene = 0; gene < 4; ++gene) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", chromosome " << chromosome << ", gene " << gene);
        const std::size_t domainStart =
            chromosome * static_cast<std::size_t>(params_.chromosomeLength) +
            gene * static_cast<std::size_t>(params_.geneLength) +
            static_cast<std::size_t>(params_.expressedLength());
        // Read back as an index, the first domain position names the gene that was at this place
        // before the move.
        const int domainGene = codes[domainStart] - genome::ConstantIndexCode(params_, 0);
        const auto [origin, originGene] = Origin(
            genome::GeneConstants(std::span<const double>(constants), params_, chromosome, gene));
        // The constants must stay in their own chromosome: the move only rearranges genes within
        // it.
        ASSERT_EQ(origin, static_cast<int>(chromosome));
        ASSERT_EQ(originGene, domainGene);
        moved += originGene != static_cast<int>(gene) ? 1 : 0;
      }
    }
  }
  // At least one gene must have moved over the 40 seeds, so the checks are not met by rows left as
  // they were.
  EXPECT_GT(moved, 0);
}

}  // namespace
}  // namespace gep::operators
