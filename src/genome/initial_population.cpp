#include "genome/initial_population.hpp"

#include <cassert>
#include <cstddef>

#include "genome/constants.hpp"

namespace gep::genome {

namespace {

// One batch holds one gene of every chromosome slot, populationSize genes one
// after the other; written in place, it is exactly the batch's stretch of the
// population, whose genes it fills chromosome by chromosome.

// All roots of the batch are drawn before any other head position. Returns the
// last value drawn, which the head draws chain on from.
int DrawRoots(random::RandomSource& rng, const RunParameters& params,
              std::span<std::int32_t> batch) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  int previous = 0;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    previous = rng.DrawInRange(1, params.functionCount, previous);
    batch[gene * geneLength] = previous;
  }
  return previous;
}

// Continues the chain of previous values from the last root.
void DrawRestOfHeads(random::RandomSource& rng, const RunParameters& params,
                     std::span<std::int32_t> batch, int previous) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const int symbolCount = params.symbolCount();
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    for (std::size_t j = 1; j < static_cast<std::size_t>(params.headLength); ++j) {
      previous = rng.DrawInRange(1, symbolCount, previous);
      batch[gene * geneLength + j] = previous;
    }
  }
}

// With a single terminal every tail position gets it without a draw.
void FillTails(random::RandomSource& rng, const RunParameters& params,
               std::span<std::int32_t> batch) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const int firstTerminal = params.functionCount + 1;
  const int lastTerminal = params.functionCount + params.terminalCount;
  const auto tailEnd = static_cast<std::size_t>(params.expressedLength());
  int previous = 0;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    for (std::size_t j = static_cast<std::size_t>(params.headLength); j < tailEnd; ++j) {
      if (firstTerminal == lastTerminal) {
        batch[gene * geneLength + j] = firstTerminal;
      } else {
        previous = rng.DrawInRange(firstTerminal, lastTerminal, previous);
        batch[gene * geneLength + j] = previous;
      }
    }
  }
}

// After the tails, each domain of the batch, position by position; with a
// single constant every position gets index 0 without a draw.
void FillDomains(random::RandomSource& rng, const RunParameters& params,
                 std::span<std::int32_t> batch) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const auto domainStart = static_cast<std::size_t>(params.expressedLength());
  int previous = 0;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.populationSize); ++gene) {
    for (std::size_t j = domainStart; j < geneLength; ++j) {
      if (params.constantCount > 1) {
        previous = rng.DrawInRange(0, params.constantCount - 1, previous);
      }
      batch[gene * geneLength + j] =
          ConstantIndexCode(params, params.constantCount > 1 ? previous : 0);
    }
  }
}

// Then the constants of the batch's genes, chromosome by chromosome.
void DrawBatchConstants(random::RandomSource& rng, const RunParameters& params, std::size_t batch,
                        std::span<double> constants) {
  for (std::size_t chromosome = 0; chromosome < static_cast<std::size_t>(params.populationSize);
       ++chromosome) {
    for (double& constant : GeneConstants(constants, params, chromosome, batch)) {
      constant = DrawConstant(rng, params);
    }
  }
}

}  // namespace

void GenerateInitialPopulation(random::RandomSource& rng, const RunParameters& params,
                               const SymbolSet& symbolSet, std::span<std::int32_t> codes,
                               std::span<char> symbols, std::span<double> constants) {
  const auto batchSize = static_cast<std::size_t>(params.populationSize * params.geneLength);
  assert(codes.size() == symbols.size() &&
         codes.size() == batchSize * static_cast<std::size_t>(params.geneCount));
  for (std::size_t b = 0; b < static_cast<std::size_t>(params.geneCount); ++b) {
    const auto batchCodes = codes.subspan(b * batchSize, batchSize);
    DrawRestOfHeads(rng, params, batchCodes, DrawRoots(rng, params, batchCodes));
    FillTails(rng, params, batchCodes);
    if (params.constantCount > 0) {
      FillDomains(rng, params, batchCodes);
      DrawBatchConstants(rng, params, b, constants);
    }
    CodesToSymbols(batchCodes, symbols.subspan(b * batchSize, batchSize), symbolSet);
  }
}

}  // namespace gep::genome
