#include "run/memory_estimate.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "experiment/keys.hpp"
#include "expression/evaluate.hpp"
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

constexpr double kMebibyte = 1024.0 * 1024.0;

// How a scoring evaluates: the rows of a block, the cache's budget and the
// threads that evaluate trees.
struct Evaluating {
  double blockRows;
  double cacheBytes;
  double threads;
};

// What a block split over threads plans for each gene (where its values are,
// the tree that makes them, and whether that tree rejects) and for each slot
// of the cache (the block that last took it).
constexpr double kSplitGeneBytes = 16 + 24 + 1;
constexpr double kSplitSlotBytes = 4;

// The gene-value cache's entries, as the cache sizes them: a key of the
// gene's symbols and constants in whole 16-byte blocks, and a block's values.
double CacheBytes(double geneCount, double geneLength, double constants, double cases,
                  const Evaluating& evaluating) {
  const double keyBytes = std::ceil((std::ceil(geneLength / 8) * 8 + constants * 8) / 16) * 16;
  const double rows = std::min(cases, evaluating.blockRows);
  const double blocks = std::max(1.0, std::ceil(cases / evaluating.blockRows));
  const double entryBytes = (1 + keyBytes / 8 + rows) * 8;
  const double slotBytes = entryBytes + (evaluating.threads > 1 ? kSplitSlotBytes : 0);
  return expression::GeneValueCacheSlots(geneCount, blocks, entryBytes, evaluating.cacheBytes) *
         slotBytes;
}

MemoryEstimate Estimate(const Experiment& experiment, double chromosomes, double generations,
                        const Evaluating& evaluating) {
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
  const double split = evaluating.threads > 1 ? chromosomes * genes * kSplitGeneBytes : 0.0;
  const double population =
      chromosomes * (chromosomeLength * kPositionBytes + 64) + 2 * constants + split;
  const double parseTrees = chromosomes * genes * (head + 1) * tail * kParseTreeCellBytes;
  const double rows = std::min(cases, evaluating.blockRows);
  const std::array<Part, 4> parts = {
      Part{SizingKey(experiment), population + parseTrees},
      // Each gene's value and each chromosome's linked value at the rows of a
      // block, a tree's values there for each thread, and the cases
      // themselves, kept once more by the cache.
      Part{"cases",
           (chromosomes * (genes + 1) + evaluating.threads * (head + tail + domain)) * rows * 8 +
               2 * (terminals + 1) * cases * 8},
      Part{KeyOf(&Experiment::cacheMib), CacheBytes(chromosomes * genes, head + tail + domain,
                                                    experiment.constants, cases, evaluating)},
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

MemoryEstimate EstimateRunMemory(const Experiment& experiment, int threads) {
  return Estimate(experiment, experiment.populationSize, experiment.generations,
                  {static_cast<double>(expression::kBlockRows), experiment.cacheMib * kMebibyte,
                   static_cast<double>(threads)});
}

// Scoring one chromosome takes every case in one block and keeps nothing.
MemoryEstimate EstimateScoringMemory(const Experiment& experiment) {
  const double cases = experiment.cases.caseCount() + experiment.testCases.caseCount();
  return Estimate(experiment, 1, 0, {std::max(1.0, cases), 0, 1});
}

}  // namespace gep::run
