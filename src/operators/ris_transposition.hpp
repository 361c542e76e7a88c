#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/head_insertion.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// The first function (a code from 1 to functionCount) at or after `start` and
// before the last head position of the gene rooted at `geneStart`, or nothing
// when those positions hold only terminals.
std::optional<int> FindRisRoot(std::span<const std::int32_t> chromosome, int geneStart,
                               int headLength, int functionCount, int start);

// Writes `target` as `source` with the `length` codes from `root` on (read
// along the heads and tails, passing over domains) moved to the root of the
// gene at `geneStart`, the old head pushed towards the tail.
void ApplyRisTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                           int geneStart, int headLength, int root, int length,
                           ExpressedSequence sequence = {});

// Moves a function-rooted element to a gene root in params.risTranspositionCount
// distinct chromosomes.
void TransposeRisElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                          const genome::RunParameters& params, ChromosomeList& chosen,
                          std::span<std::int32_t> codes);

}  // namespace gep::operators
