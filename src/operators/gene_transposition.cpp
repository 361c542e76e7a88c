#include "operators/gene_transposition.hpp"

#include <cassert>

#include "genome/parameters.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

void ApplyGeneTransposition(std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                            int gene) {
  assert(gene >= 1 && gene < genome::kGeneCount);
  const auto geneLength = static_cast<std::size_t>(genome::kGeneLength);
  const auto movedStart = static_cast<std::size_t>(gene) * geneLength;
  for (std::size_t position = 0; position < source.size(); ++position) {
    std::size_t from = position;
    if (position < geneLength) {
      from = movedStart + position;
    } else if (position < movedStart + geneLength) {
      from = position - geneLength;
    }
    target[position] = static_cast<std::uint16_t>(source[from]);
  }
}

void TransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   std::span<std::int32_t> codes) {
  RewriteDrawnRows<std::uint16_t>(
      rng, allocation, codes, "pCromPosGenTransp", genome::kRunParameters.geneTranspositionCount,
      [&rng](std::span<const std::int32_t> source, std::span<std::uint16_t> target) {
        ApplyGeneTransposition(source, target, rng.DrawInRange(1, genome::kGeneCount - 1, 0));
      });
}

}  // namespace gep::operators
