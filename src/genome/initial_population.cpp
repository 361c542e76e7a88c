#include "genome/initial_population.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace gep::genome {

namespace {

// One batch holds one gene of every chromosome slot: 30 genes of 13 positions.
constexpr std::size_t kBatchSize = static_cast<std::size_t>(kPopulationSize * kGeneLength);

struct Batch {
  std::array<std::int32_t, kBatchSize> codes{};
  std::array<char, kBatchSize> symbols{};
};

// All roots of the batch are drawn before any other head position. Returns the
// last value drawn, which the head draws chain on from.
int DrawRoots(random::RandomSource& rng, const RunParameters& params, Batch& batch) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  int previous = 0;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    previous = rng.DrawInRange(1, params.functionCount, previous);
    batch.codes[gene * geneLength] = previous;
  }
  return previous;
}

// Continues the chain of previous values from the last root.
void DrawRestOfHeads(random::RandomSource& rng, const RunParameters& params, Batch& batch,
                     int previous) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const int symbolCount = params.functionCount + params.terminalCount;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    for (std::size_t j = 1; j < static_cast<std::size_t>(params.headLength); ++j) {
      previous = rng.DrawInRange(1, symbolCount, previous);
      batch.codes[gene * geneLength + j] = previous;
    }
  }
}

// With a single terminal every tail position gets it without a draw.
void FillTails(random::RandomSource& rng, const RunParameters& params, Batch& batch) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const int firstTerminal = params.functionCount + 1;
  const int lastTerminal = params.functionCount + params.terminalCount;
  int previous = 0;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    for (std::size_t j = static_cast<std::size_t>(params.headLength); j < geneLength; ++j) {
      if (firstTerminal == lastTerminal) {
        batch.codes[gene * geneLength + j] = firstTerminal;
      } else {
        previous = rng.DrawInRange(firstTerminal, lastTerminal, previous);
        batch.codes[gene * geneLength + j] = previous;
      }
    }
  }
}

}  // namespace

void GenerateInitialPopulation(random::RandomSource& rng, ReportReopener& report,
                               const RunParameters& params, const SymbolSet& symbolSet,
                               std::span<std::int32_t> codes, std::span<char> symbols) {
  assert(params.populationSize * params.geneLength == static_cast<int>(kBatchSize));
  assert(codes.size() == symbols.size() && codes.size() == kBatchSize * kGeneCount);
  report.Open();
  Batch batch;
  for (std::size_t b = 0; b < static_cast<std::size_t>(params.geneCount); ++b) {
    DrawRestOfHeads(rng, params, batch, DrawRoots(rng, params, batch));
    FillTails(rng, params, batch);
    CodesToSymbols(batch.codes, batch.symbols, symbolSet);
    std::ranges::copy(batch.codes, codes.subspan(b * kBatchSize).begin());
    std::ranges::copy(batch.symbols, symbols.subspan(b * kBatchSize).begin());
  }
  report.Close();
}

}  // namespace gep::genome
