#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/head_insertion.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Writes `target` as `source` with the `length` codes from `elementStart` on
// (an index of the heads and tails read as one sequence) inserted at `site`, in
// the head of `headLength` positions of the gene that starts at `geneStart`.
void ApplyIsTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                          int geneStart, int headLength, int elementStart, int site, int length,
                          ExpressedSequence sequence = {});

// Copies a short element from anywhere in the heads and tails into a gene
// head, just after its root, in params.isTranspositionCount distinct chromosomes.
void TransposeIsElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                         const genome::RunParameters& params, ChromosomeList& chosen,
                         std::span<std::int32_t> codes);

}  // namespace gep::operators
