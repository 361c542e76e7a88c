#include "operators/gene_transposition.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "genome/constants.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

void ApplyGeneTransposition(std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                            int geneLength, int gene) {
  assert(gene >= 1 && (gene + 1) * geneLength <= static_cast<int>(source.size()));
  const auto length = static_cast<std::size_t>(geneLength);
  const auto movedStart = static_cast<std::size_t>(gene) * length;
  const auto movedEnd = movedStart + length;
  // Three plain copies, each of which the compiler works several codes at a time.
  const auto copy = [&](std::size_t to, std::size_t from, std::size_t count) {
    for (std::size_t offset = 0; offset < count; ++offset) {
      target[to + offset] = static_cast<std::uint16_t>(source[from + offset]);
    }
  };
  copy(0, movedStart, length);                         // the moved gene, first
  copy(length, 0, movedStart);                         // the genes before it, one gene on
  copy(movedEnd, movedEnd, source.size() - movedEnd);  // the genes after it, in place
}

namespace {

// Rotates the constants of genes 0 to `gene` so that gene `gene`'s come first.
void MoveConstantsToFront(const genome::RunParameters& params, std::span<double> constants,
                          std::size_t chromosome, int gene) {
  const auto perGene = static_cast<std::size_t>(params.constantCount);
  const auto moved = static_cast<std::size_t>(gene) * perGene;
  const auto own = genome::ChromosomeConstants(constants, params, chromosome);
  std::rotate(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(moved),
              own.begin() + static_cast<std::ptrdiff_t>(moved + perGene));
}

// The constants are moved in a form of its own, so that a population without
// them pays nothing for them.
template <bool kWithConstants>
void TransposeGeneAs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                     const genome::RunParameters& params, ChromosomeList& chosen,
                     std::span<std::int32_t> codes, std::span<double> constants) {
  std::size_t rewritten = 0;  // rows are rewritten in the order they were drawn
  RewriteDrawnRows<std::uint16_t>(
      rng, allocation, params, chosen, codes, "pCromPosGenTransp", params.geneTranspositionCount,
      [&](std::span<const std::int32_t> source, std::span<std::uint16_t> target) {
        if (params.geneCount < 2) return;
        const int gene = rng.DrawInRange(1, params.geneCount - 1, 0);
        ApplyGeneTransposition(source, target, params.geneLength, gene);
        if constexpr (kWithConstants) {
          MoveConstantsToFront(params, constants, static_cast<std::size_t>(chosen[rewritten++]),
                               gene);
        }
      });
}

}  // namespace

void TransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   const genome::RunParameters& params, ChromosomeList& chosen,
                   std::span<std::int32_t> codes, std::span<double> constants) {
  if (constants.empty()) {
    TransposeGeneAs<false>(rng, allocation, params, chosen, codes, constants);
  } else {
    TransposeGeneAs<true>(rng, allocation, params, chosen, codes, constants);
  }
}

}  // namespace gep::operators
