#include "operators/ris_transposition.hpp"

#include <cstddef>

#include "operators/head_insertion.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

std::optional<int> FindRisRoot(std::span<const std::int32_t> chromosome, int geneStart,
                               int headLength, int functionCount, int start) {
  // The scan stops before the last head position, G + h - 1, even when it holds a function.
  for (int position = start; position <= geneStart + headLength - 2; ++position) {
    const std::int32_t code = chromosome[static_cast<std::size_t>(position)];
    if (code >= 1 && code <= functionCount) return position;
  }
  return std::nullopt;
}

void ApplyRisTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                           int geneStart, int headLength, int root, int length,
                           ExpressedSequence sequence) {
  InsertIntoHead(
      source, target,
      HeadInsertion{geneStart, headLength, geneStart, sequence.IndexOf(root), length, sequence});
}

void TransposeRisElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                          const genome::RunParameters& params, ChromosomeList& chosen,
                          std::span<std::int32_t> codes) {
  const int lengthCount = static_cast<int>(params.risElementLengths.size());
  const ExpressedSequence sequence{params.expressedLength(), params.domainLength};
  RewriteDrawnRows<std::int32_t>(
      rng, allocation, params, chosen, codes, "pCromossomaPosTransp", params.risTranspositionCount,
      [&](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        const int geneStart = params.geneLength * rng.DrawInRange(0, params.geneCount - 1, 0);
        // A head of fewer than three positions has no start between its root
        // and its last position: the row stays as it is.
        if (params.headLength < 3) return;
        const int start = rng.DrawInRange(geneStart + 1, geneStart + params.headLength - 2, 0);
        const std::optional<int> root =
            FindRisRoot(source, geneStart, params.headLength, params.functionCount, start);
        if (!root) return;  // no element: no length is drawn and the row stays as it is
        const int length = params.risElementLengths[static_cast<std::size_t>(
            rng.DrawInRange(1, lengthCount, 0) - 1)];
        ApplyRisTransposition(source, target, geneStart, params.headLength, *root, length,
                              sequence);
      });
}

}  // namespace gep::operators
