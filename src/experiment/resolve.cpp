#include "experiment/resolve.hpp"

#include <cassert>
#include <cmath>
#include <type_traits>
#include <variant>

#include "experiment/keys.hpp"
#include "genome/functions.hpp"
#include "selection/measures.hpp"

namespace gep::experiment {

namespace {

// A product this close to a whole number is taken as that number: rates such
// as 0.29 are not exact in binary, and 0.29 * 100 lands just below 29.
constexpr double kWholeNumberTolerance = 1e-9;

template <typename Pointer>
struct MemberType;
template <typename Value, typename Owner>
struct MemberType<Value Owner::*> {
  using type = Value;
};

// The values every key states, each copied to its run parameter.
void CopyStatedValues(const Experiment& experiment, genome::RunParameters& params) {
  for (const KeyRow& row : kKeys) {
    std::visit(
        [&](auto member) {
          if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
            using Value = typename MemberType<decltype(member)>::type;
            if (const auto* resolved = std::get_if<Value genome::RunParameters::*>(&row.resolved)) {
              params.*(*resolved) = experiment.*member;
            }
          }
        },
        row.member);
  }
}

void ResolveSizes(const Experiment& experiment, genome::RunParameters& params) {
  params.tailLength =
      static_cast<int>(genome::TailLength(experiment.headLength, experiment.functions));
  params.domainLength = experiment.constants == 0              ? 0
                        : experiment.constantDomainLength == 0 ? params.tailLength
                                                               : experiment.constantDomainLength;
  params.geneLength = params.headLength + params.tailLength + params.domainLength;
  params.chromosomeLength = params.geneCount * params.geneLength;
  params.fitnessCaseCount = experiment.cases.caseCount();
  params.functionCount = static_cast<int>(experiment.functions.size());
  // With constants, `?` is one terminal more.
  params.terminalCount = experiment.cases.terminalCount() + (experiment.constants > 0 ? 1 : 0);
  params.constantLow = experiment.constantRange[0];
  params.constantHigh = experiment.constantRange[1];
  params.integerConstants = experiment.constantKind == "integer";
  params.tuneConstants = experiment.constants > 0 && experiment.constantOptimization != "none";
  params.fitnessMeasure = genome::FitnessMeasureNamed(experiment.fitness);
  params.maxFitness = selection::MaximumFitness(params.fitnessMeasure, experiment.selectionRange,
                                                params.fitnessCaseCount);
}

void ResolveCounts(const Experiment& experiment, genome::RunParameters& params) {
  const int population = params.populationSize;
  // The symbol operators work on heads and tails; the domains have operators of their own.
  const int expressedPositions = population * params.geneCount * params.expressedLength();
  params.mutationPointCount = CountFromRate(experiment.mutationRate, expressedPositions);
  params.onePointRecombinationCount = PairedCountFromRate(experiment.onePointRate, population);
  params.twoPointRecombinationCount = PairedCountFromRate(experiment.twoPointRate, population);
  params.geneRecombinationCount = PairedCountFromRate(experiment.geneRecombinationRate, population);
  params.geneTranspositionCount = CountFromRate(experiment.geneTranspositionRate, population);
  params.isTranspositionCount = CountFromRate(experiment.isRate, population);
  params.risTranspositionCount = CountFromRate(experiment.risRate, population);
  const bool constants = params.constantCount > 0;
  const int domainPositions = population * params.geneCount * params.domainLength;
  const int constantCount = population * params.geneCount * params.constantCount;
  params.dcMutationCount = constants ? CountFromRate(params.dcMutationRate, domainPositions) : 0;
  params.dcInversionCount = constants ? CountFromRate(params.dcInversionRate, population) : 0;
  params.dcTranspositionCount =
      constants ? CountFromRate(params.dcTranspositionRate, population) : 0;
  params.constantMutationCount =
      constants ? CountFromRate(params.constantMutationRate, constantCount) : 0;
}

}  // namespace

int CountFromRate(double rate, int n) {
  return static_cast<int>(std::floor(rate * n + kWholeNumberTolerance));
}

int PairedCountFromRate(double rate, int n) {
  const int count = CountFromRate(rate, n);
  return count - count % 2;
}

genome::RunParameters ResolveRunParameters(const Experiment& experiment) {
  assert(!experiment.functions.empty() && experiment.headLength >= 1);
  genome::RunParameters params{};
  CopyStatedValues(experiment, params);
  ResolveSizes(experiment, params);
  ResolveCounts(experiment, params);
  return params;
}

}  // namespace gep::experiment
