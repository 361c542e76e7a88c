#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Writes `target` as `source` with gene `gene` (1 or 2) moved to the front and
// the genes before it moved one gene to the right: 1, 0, 2 or 2, 0, 1.
void ApplyGeneTransposition(std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                            int gene);

// Moves one gene to the front of each of 3 distinct chromosomes.
void TransposeGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   std::span<std::int32_t> codes);

}  // namespace gep::operators
