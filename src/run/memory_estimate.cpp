#include "run/memory_estimate.hpp"

#include <algorithm>
#include <array>

#include "experiment/keys.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"

namespace gep::run {

namespace {

using experiment::Experiment;
using experiment::KeyOf;

struct Part {
  std::string_view key;
  double bytes;
};

// Bytes a chromosome position costs the population: its code and symbol, a
// work copy for the operators and its share of the gene keys.
constexpr double kPositionBytes = 4 + 1 + 4 + 1;
// A parse tree cell: its symbol and its value.
constexpr double kParseTreeCellBytes = 1 + 8;
// A generation's row: best and average fitness, in the run and its summary.
constexpr double kGenerationBytes = 2 * 8 + 2 * 8;

// Of the keys that size a chromosome and its population, the one furthest
// above the program's own value; the head counts twice, as parse trees grow
// with its square.
std::string_view SizingKey(const Experiment& experiment) {
  const std::array<Part, 3> ratios = {
      Part{KeyOf(&Experiment::populationSize),
           static_cast<double>(experiment.populationSize) / genome::kPopulationSize},
      Part{KeyOf(&Experiment::headLength), 2.0 * experiment.headLength / genome::kHeadLength},
      Part{KeyOf(&Experiment::genes), static_cast<double>(experiment.genes) / genome::kGeneCount},
  };
  return std::ranges::max(ratios, {}, &Part::bytes).key;
}

MemoryEstimate Estimate(const Experiment& experiment, double chromosomes, double generations) {
  const double head = experiment.headLength;
  const double tail =
      static_cast<double>(genome::TailLength(experiment.headLength, experiment.functions));
  const double domain = experiment.constants == 0              ? 0.0
                        : experiment.constantDomainLength == 0 ? tail
                                                               : experiment.constantDomainLength;
  const double genes = experiment.genes;
  const double chromosomeLength = genes * (head + tail + domain);
  const double constants = chromosomes * genes * experiment.constants * 8;
  const double cases = experiment.cases.caseCount() + experiment.testCases.caseCount();
  const double terminals = experiment.cases.terminalCount();
  const double population = chromosomes * (chromosomeLength * kPositionBytes + 64) + 2 * constants;
  const double parseTrees = chromosomes * genes * (head + 1) * tail * kParseTreeCellBytes;
  const std::array<Part, 3> parts = {
      Part{SizingKey(experiment), population + parseTrees},
      // Each gene's value at each case, kept once more by the cache, and the
      // cases themselves.
      Part{"cases", (chromosomes * (2 * genes + 1) + 2 * (terminals + 1)) * cases * 8},
      Part{KeyOf(&Experiment::generations), generations * (chromosomeLength + kGenerationBytes)},
  };
  MemoryEstimate estimate;
  for (const Part& part : parts) estimate.bytes += part.bytes;
  const Part& largest = std::ranges::max(parts, {}, &Part::bytes);
  estimate.key = largest.key;
  estimate.keyBytes = largest.bytes;
  return estimate;
}

}  // namespace

MemoryEstimate EstimateRunMemory(const Experiment& experiment) {
  return Estimate(experiment, experiment.populationSize, experiment.generations);
}

MemoryEstimate EstimateScoringMemory(const Experiment& experiment) {
  return Estimate(experiment, 1, 0);
}

}  // namespace gep::run
