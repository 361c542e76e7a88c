#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Reverses positions `first` to `last`, both included, of the domain of gene
// `gene` of the chromosome `row`.
void InvertDomainStretch(const genome::RunParameters& params, std::span<std::int32_t> row, int gene,
                         int first, int last);

// Reverses a stretch of one domain in each of params.dcInversionCount distinct
// chromosomes: in draw order, a gene (0 to geneCount - 1), the stretch's first
// position (0 to domainLength - 2) and its last (first + 1 to domainLength -
// 1). A domain of one position has nothing to reverse: only the gene is drawn.
// A count of 0 draws nothing.
void InvertDomains(random::RandomSource& rng, const genome::RunParameters& params,
                   ChromosomeList& chosen, std::span<std::int32_t> codes);

}  // namespace gep::operators
