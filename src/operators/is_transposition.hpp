#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Writes `target` as `source` with the `length` codes from `elementStart` on
// inserted at `site`, one of the two positions after the root at `geneStart`.
void ApplyIsTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                          int geneStart, int elementStart, int site, int length);

// Copies a short element from anywhere into a gene head in 3 distinct chromosomes.
void TransposeIsElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                         std::span<std::int32_t> codes);

}  // namespace gep::operators
