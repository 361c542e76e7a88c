#include "operators/ris_transposition.hpp"

#include <cassert>

#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "genome/symbol_set.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/head_insertion.hpp"

namespace gep::operators {

std::optional<int> FindRisRoot(std::span<const std::int32_t> chromosome, int geneStart,
                               int start) {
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
  auto workCopy = genome::CreateWorkCopy<std::int32_t>(allocation, "pCromossomaPosTransp");
  const ChromosomeList chosen =
      DrawDistinctChromosomes(rng, genome::kRunParameters.risTranspositionCount);
  const std::span<const std::int32_t> population = codes;
  genome::CopyPopulation(population, workCopy.span());
  for (const int index : chosen.indices()) {
    const auto chromosome = static_cast<std::size_t>(index);
    const auto source = genome::Row(population, chromosome);
    const auto target = genome::Row(workCopy.span(), chromosome);
    const int geneStart = genome::kGeneLength * rng.DrawInRange(0, genome::kGeneCount - 1, 0);
    const int start = rng.DrawInRange(geneStart + 1, geneStart + 4, 0);
    const std::optional<int> root = FindRisRoot(source, geneStart, start);
    if (!root) continue;  // no element: the chromosome stays as it is
    const int length = genome::kRunParameters.risElementLengths[static_cast<std::size_t>(
        rng.DrawInRange(1, 3, 0) - 1)];
    ApplyRisTransposition(source, target, geneStart, *root, length);
  }
  genome::WriteBack(std::span<const std::int32_t>(workCopy.span()), codes);
}

}  // namespace gep::operators
