#include "operators/ris_transposition.hpp"

#include <cassert>

#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "operators/head_insertion.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

std::optional<int> FindRisRoot(std::span<const std::int32_t> chromosome, int geneStart, int start) {
  // The scan stops before the last head position, G + 5, even when it holds a function.
  for (int position = start; position <= geneStart + genome::kHeadLength - 2; ++position) {
    if (chromosome[static_cast<std::size_t>(position)] != genome::kTerminalCode) return position;
  }
  return std::nullopt;
}

void ApplyRisTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                           int geneStart, int root, int length) {
  InsertIntoHead(source, target, HeadInsertion{geneStart, geneStart, root, length});
}

void TransposeRisElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                          std::span<std::int32_t> codes) {
  RewriteDrawnRows<std::int32_t>(
      rng, allocation, codes, "pCromossomaPosTransp", genome::kRunParameters.risTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        const int geneStart = genome::kGeneLength * rng.DrawInRange(0, genome::kGeneCount - 1, 0);
        const int start = rng.DrawInRange(geneStart + 1, geneStart + 4, 0);
        const std::optional<int> root = FindRisRoot(source, geneStart, start);
        if (!root) return;  // no element: no length is drawn and the row stays as it is
        const int length =
            genome::kRunParameters
                .risElementLengths[static_cast<std::size_t>(rng.DrawInRange(1, 3, 0) - 1)];
        ApplyRisTransposition(source, target, geneStart, *root, length);
      });
}

}  // namespace gep::operators
