#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Writes `target` as `source` with gene `gene` (1 or later) of `geneLength`
// codes moved to the front and the genes before it moved one gene to the
// right: 1, 0, 2 or 2, 0, 1 for three genes.
void ApplyGeneTransposition(std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                            int geneLength, int gene);

// Moves one gene to the front of each of params.geneTranspositionCount
// distinct chromosomes, its domain and constants with it (`constants`: empty
// without them). With a single gene there is nothing to move: only the
// distinct draw is made.
void TransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   const genome::RunParameters& params, ChromosomeList& chosen,
                   std::span<std::int32_t> codes, std::span<double> constants = {});

}  // namespace gep::operators
