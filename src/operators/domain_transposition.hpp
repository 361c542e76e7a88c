#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Copies positions `first` to `last`, both included, of the domain of gene
// `gene` of the chromosome `row` to position `site` of the same domain: the
// positions from the site on move towards the domain's end, and those that
// would pass it are lost, so the domain keeps its length.
void CopyDomainStretch(const genome::RunParameters& params, std::span<std::int32_t> row, int gene,
                       int first, int last, int site);

// Copies a stretch of one domain to another place in it, in each of
// params.dcTranspositionCount distinct chromosomes: in draw order, a gene (0
// to geneCount - 1), the stretch's first position (0 to domainLength - 1), its
// last (first to domainLength - 1) and the site (0 to domainLength - 1). A
// count of 0 draws nothing.
void TransposeDomains(random::RandomSource& rng, const genome::RunParameters& params,
                      ChromosomeList& chosen, std::span<std::int32_t> codes);

}  // namespace gep::operators
