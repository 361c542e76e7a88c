// Every operator must leave a well-formed population behind it: head codes
// from the whole symbol set, terminal codes in every tail position, constant
// indices in every domain position and constants in their range. Each
// operator is run on what the ones before it produced, as in a generation, so
// that a fault shows up even when it only bites on populations an earlier
// operator made. Experiments of other sizes, sets and edge sizes take the
// same path as the program's own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "operators/constant_mutation.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/domain_inversion.hpp"
#include "operators/domain_mutation.hpp"
#include "operators/domain_transposition.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/mutation.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"

namespace gep::operators {
namespace {

using OperatorStep = void (*)(random::RandomSource&, genome::AllocationPolicy&,
                              const genome::RunParameters&, ChromosomeList&,
                              std::span<std::int32_t>, std::span<double>);

// Every operator in the form of those that carry constants.
template <auto kOperator>
void CodesOnly(random::RandomSource& rng, genome::AllocationPolicy& allocation,
               const genome::RunParameters& params, ChromosomeList& chosen,
               std::span<std::int32_t> codes, std::span<double>) {
  kOperator(rng, allocation, params, chosen, codes);
}

void Mutate(random::RandomSource& rng, genome::AllocationPolicy&,
            const genome::RunParameters& params, ChromosomeList&, std::span<std::int32_t> codes,
            std::span<double>) {
  std::vector<int> points(static_cast<std::size_t>(params.mutationPointCount));
  MutatePopulation(rng, params, points, codes);
}

void MutateDomainIndices(random::RandomSource& rng, genome::AllocationPolicy&,
                         const genome::RunParameters& params, ChromosomeList&,
                         std::span<std::int32_t> codes, std::span<double>) {
  MutateDomains(rng, params, codes);
}

void InvertDomainStretches(random::RandomSource& rng, genome::AllocationPolicy&,
                           const genome::RunParameters& params, ChromosomeList& chosen,
                           std::span<std::int32_t> codes, std::span<double>) {
  InvertDomains(rng, params, chosen, codes);
}

void TransposeDomainStretches(random::RandomSource& rng, genome::AllocationPolicy&,
                              const genome::RunParameters& params, ChromosomeList& chosen,
                              std::span<std::int32_t> codes, std::span<double>) {
  TransposeDomains(rng, params, chosen, codes);
}

void MutateConstantValues(random::RandomSource& rng, genome::AllocationPolicy&,
                          const genome::RunParameters& params, ChromosomeList&,
                          std::span<std::int32_t>, std::span<double> constants) {
  MutateConstants(rng, params, constants);
}

struct Step {
  const char* name;
  OperatorStep apply;
};

// The order in which a generation applies them.
constexpr Step kSteps[] = {
    {"RIS transposition", CodesOnly<TransposeRisElements>},
    {"IS transposition", CodesOnly<TransposeIsElements>},
    {"mutation", Mutate},
    {"gene transposition", TransposeGene},
    {"one-point recombination", RecombineOnePoint},
    {"two-point recombination", RecombineTwoPoint},
    {"gene recombination", RecombineGene},
    {"domain mutation", MutateDomainIndices},
    {"domain inversion", InvertDomainStretches},
    {"domain transposition", TransposeDomainStretches},
    {"constant mutation", MutateConstantValues},
};

// Roots may hold a terminal after mutation; only the code ranges of heads,
// tails and domains are fixed.
testing::AssertionResult WellFormed(std::span<const std::int32_t> codes,
                                    std::span<const double> constants,
                                    const genome::RunParameters& params) {
  if (codes.size() != static_cast<std::size_t>(params.populationCodeCount())) {
    return testing::AssertionFailure() << "the population has " << codes.size() << " codes";
  }
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  for (std::size_t index = 0; index < codes.size(); ++index) {
    const std::size_t position = index % rowLength;
    const std::size_t inGene = position % geneLength;
    const bool inTail = inGene >= static_cast<std::size_t>(params.headLength);
    const bool inDomain = inGene >= static_cast<std::size_t>(params.expressedLength());
    const std::int32_t code = codes[index];
    const int lowest = inDomain ? params.symbolCount() + 1 : inTail ? params.functionCount + 1 : 1;
    const int highest =
        inDomain ? params.symbolCount() + params.constantCount : params.symbolCount();
    if (code < lowest || code > highest) {
      return testing::AssertionFailure() << "code " << code << " at chromosome "
                                         << index / rowLength << ", position " << position
                                         << (inDomain ? " (domain)"
                                             : inTail ? " (tail)"
                                                      : " (head)");
    }
  }
  const std::size_t expectedConstants =
      static_cast<std::size_t>(params.populationSize * params.geneCount * params.constantCount);
  if (constants.size() != expectedConstants) {
    return testing::AssertionFailure()
           << "the population has " << constants.size() << " constants, not " << expectedConstants;
  }
  for (std::size_t index = 0; index < constants.size(); ++index) {
    const double constant = constants[index];
    if (!(constant >= params.constantLow && constant <= params.constantHigh) ||
        (params.integerConstants && constant != std::floor(constant))) {
      return testing::AssertionFailure() << "constant " << index << " is " << constant;
    }
  }
  return testing::AssertionSuccess();
}

void ExpectOperatorsKeepPopulationsWellFormed(const experiment::Experiment& experiment,
                                              std::uint32_t seedCount, int rounds) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  ChromosomeList chosen(params.populationSize);
  for (std::uint32_t seed = 1; seed <= seedCount; ++seed) {
    std::vector<double> constants;
    auto codes = test_support::InitialPopulationOf(experiment, seed, &constants);
    random::GeneratorState state(seed * 7919U);
    random::RandomSource rng(state);
    genome::HeapAllocation heap;
    ASSERT_TRUE(WellFormed(codes, constants, params)) << "seed " << seed << ", initial population";
    for (int round = 0; round < rounds; ++round) {
      for (const Step& step : kSteps) {
        step.apply(rng, heap, params, chosen, codes, constants);
        ASSERT_TRUE(WellFormed(codes, constants, params))
            << "seed " << seed << ", round " << round << ", after " << step.name;
      }
    }
  }
}

TEST(OperatorInvariantsTest, EveryOperatorKeepsCodesInRangeAndTailsTerminal) {
  ExpectOperatorsKeepPopulationsWellFormed(experiment::Experiment{}, 200, 5);
}

TEST(OperatorInvariantsTest, HoldsForExperimentsOfOtherSizes) {
  struct Case {
    const char* name;
    experiment::Experiment experiment;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"head 10, 5 genes, 2 terminals, 500 chromosomes", test_support::LargerExperiment()});
  {
    // One-argument functions only: a tail of one position, and elements of
    // RIS that would run past the chromosome's end.
    experiment::Experiment experiment;
    experiment.functions = "QEL";
    experiment.headLength = 4;
    experiment.isLengths = {1, 4};
    experiment.risLengths = {4};
    experiment.cases = test_support::PlaceholderCases("abc", 5);
    cases.push_back({"one-argument functions", experiment});
  }
  {
    // A head of one: IS lands in the tail and changes nothing, RIS finds no
    // start, and a single gene leaves gene transposition nothing to move.
    experiment::Experiment experiment;
    experiment.headLength = 1;
    experiment.genes = 1;
    experiment.isLengths = {1};
    experiment.risLengths = {1};
    experiment.geneTranspositionRate = 0.5;
    cases.push_back({"head 1, one gene", experiment});
  }
  {
    // One position per gene for each part and a two-position chromosome:
    // two-point recombination has no pair of points.
    experiment::Experiment experiment;
    experiment.functions = "Q";
    experiment.headLength = 1;
    experiment.genes = 1;
    experiment.isLengths = {1};
    experiment.risLengths = {1};
    experiment.populationSize = 7;
    experiment.twoPointRate = 1.0;
    cases.push_back({"chromosomes of two positions", experiment});
  }
  {
    experiment::Experiment experiment;
    experiment.headLength = 2;
    experiment.mutationRate = 0.5;
    experiment.onePointRate = 1.0;
    experiment.twoPointRate = 1.0;
    experiment.geneRecombinationRate = 1.0;
    experiment.geneTranspositionRate = 1.0;
    experiment.isRate = 1.0;
    experiment.risRate = 1.0;
    experiment.isLengths = {2};
    experiment.risLengths = {1, 2};
    cases.push_back({"head 2, every chromosome chosen", experiment});
  }
  {
    // Random constants: the domains take part in every cut and move.
    experiment::Experiment experiment = test_support::LargerExperiment();
    experiment.constants = 4;
    experiment.dcMutationRate = 0.2;
    experiment.dcInversionRate = 0.5;
    experiment.dcTranspositionRate = 0.5;
    experiment.constantMutationRate = 0.2;
    cases.push_back({"four real constants", experiment});
  }
  {
    // One-argument functions make a tail of one position; a longer domain
    // and elements of IS and RIS that would read past the tail.
    experiment::Experiment experiment;
    experiment.functions = "QEL";
    experiment.headLength = 4;
    experiment.isLengths = {1, 4};
    experiment.risLengths = {4};
    experiment.constants = 10;
    experiment.constantDomainLength = 5;
    experiment.constantKind = "integer";
    experiment.constantRange = {-2.5, 3.5};
    experiment.isRate = 1.0;
    experiment.risRate = 1.0;
    experiment.mutationRate = 0.5;
    experiment.dcInversionRate = 1.0;
    experiment.dcTranspositionRate = 1.0;
    experiment.cases = test_support::PlaceholderCases("abc", 5);
    cases.push_back({"integer constants, a domain longer than the tail", experiment});
  }
  {
    // One constant and a domain of one position: no other index to take and
    // no stretch to reverse.
    experiment::Experiment experiment;
    experiment.headLength = 1;
    experiment.genes = 1;
    experiment.isLengths = {1};
    experiment.risLengths = {1};
    experiment.constants = 1;
    experiment.constantDomainLength = 1;
    experiment.dcMutationRate = 1.0;
    experiment.dcInversionRate = 1.0;
    experiment.dcTranspositionRate = 1.0;
    experiment.constantMutationRate = 1.0;
    cases.push_back({"one constant, a domain of one position", experiment});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOperatorsKeepPopulationsWellFormed(c.experiment, 10, 3);
  }
}

}  // namespace
}  // namespace gep::operators
