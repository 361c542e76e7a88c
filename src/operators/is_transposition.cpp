#include "operators/is_transposition.hpp"

#include "genome/parameters.hpp"
#include "operators/head_insertion.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

namespace {

// An element never starts on the last three positions, so its end stays within
// the chromosome; position 38 is never part of one.
constexpr int kLastElementStart = genome::kChromosomeLength - 4;

}  // namespace

void ApplyIsTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                          int geneStart, int elementStart, int site, int length) {
  InsertIntoHead(source, target, HeadInsertion{geneStart, site, elementStart, length});
}

void TransposeIsElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                         std::span<std::int32_t> codes) {
  RewriteDrawnRows<std::int32_t>(
      rng, allocation, codes, "pCromossomaPosInser", genome::kRunParameters.isTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        // Always four draws, in this order, whatever they turn out to be.
        const int geneStart = genome::kGeneLength * rng.DrawInRange(0, genome::kGeneCount - 1, 0);
        const int elementStart = rng.DrawInRange(0, kLastElementStart, 0);
        const int site = rng.DrawInRange(geneStart + 1, geneStart + 2, 0);
        const int length =
            genome::kRunParameters
                .isElementLengths[static_cast<std::size_t>(rng.DrawInRange(1, 3, 0) - 1)];
        ApplyIsTransposition(source, target, geneStart, elementStart, site, length);
      });
}

}  // namespace gep::operators
