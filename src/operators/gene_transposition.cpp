#include "operators/gene_transposition.hpp"

#include <cassert>
#include <cstddef>

#include "genome/population.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

void ApplyGeneTransposition(std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                            int geneLength, int gene) {
  assert(gene >= 1 && (gene + 1) * geneLength <= static_cast<int>(source.size()));
  const auto length = static_cast<std::size_t>(geneLength);
  const auto movedStart = static_cast<std::size_t>(gene) * length;
  genome::WithRowLength(source.size(), [&](auto rowLength) {
    for (std::size_t position = 0; position < rowLength; ++position) {
      std::size_t from = position;
      if (position < length) {
        from = movedStart + position;
      } else if (position < movedStart + length) {
        from = position - length;
      }
      target[position] = static_cast<std::uint16_t>(source[from]);
    }
  });
}

void TransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   const genome::RunParameters& params, ChromosomeList& chosen,
                   std::span<std::int32_t> codes) {
  RewriteDrawnRows<std::uint16_t>(
      rng, allocation, params, chosen, codes, "pCromPosGenTransp", params.geneTranspositionCount,
      [&](std::span<const std::int32_t> source, std::span<std::uint16_t> target) {
        if (params.geneCount < 2) return;
        ApplyGeneTransposition(source, target, params.geneLength,
                               rng.DrawInRange(1, params.geneCount - 1, 0));
      });
}

}  // namespace gep::operators
