/*
 * Assigns different constant indices to randomly chosen domain positions anywhere in the
 * population, drawing each new index until it changes.
 */
#include "operators/domain_mutation.hpp"

#include <cstddef>

#include "genome/constants.hpp"

namespace gep::operators {

void MutateDomains(random::RandomSource& rng, const genome::RunParameters& params,
                   std::span<std::int32_t> codes) {
  const int domainLength = params.domainLength;
  const int points = params.populationSize * params.geneCount * domainLength;
  for (int mutation = 0; mutation < params.dcMutationCount; ++mutation) {
    // The drawn point is made 0-based, so it runs from 0 to points - 1.
    const int point = rng.DrawInRange(1, points, 0) - 1;
    if (params.constantCount < 2) continue;
    // Genes are counted across chromosomes, so gene * geneLength steps through the flat codes gene
    // after gene.
    const int gene = point / domainLength;  // of the whole population
    const auto position = static_cast<std::size_t>(gene * params.geneLength +
                                                   params.expressedLength() + point % domainLength);
    // The code's offset from the code of constant 0 is its constant index.
    const int current = codes[position] - genome::ConstantIndexCode(params, 0);
    int index = current;
    while (index == current) index = rng.DrawInRange(0, params.constantCount - 1, 0);
    codes[position] = genome::ConstantIndexCode(params, index);
  }
}

}  // namespace gep::operators
