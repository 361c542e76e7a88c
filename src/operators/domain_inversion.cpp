/*
 * Picks distinct chromosomes and, in each, reverses a random stretch of at least two positions in
 * one gene's domain, the part of the gene after its expressed positions.
 */
#include "operators/domain_inversion.hpp"

#include <algorithm>
#include <cstddef>

#include "genome/population.hpp"

namespace gep::operators {

void InvertDomainStretch(const genome::RunParameters& params, std::span<std::int32_t> row, int gene,
                         int first, int last) {
  // The domain follows the gene's expressed part. For example, with geneLength 20 and
  // expressedLength 14, gene 1's domain starts at 34.
  const int domainStart = gene * params.geneLength + params.expressedLength();
  // The end iterator is exclusive, hence last + 1.
  std::reverse(row.begin() + domainStart + first, row.begin() + domainStart + last + 1);
}

void InvertDomains(random::RandomSource& rng, const genome::RunParameters& params,
                   ChromosomeList& chosen, std::span<std::int32_t> codes) {
  if (params.dcInversionCount == 0) return;
  DrawDistinctChromosomes(rng, params.populationSize, params.dcInversionCount, chosen);
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  for (const int chromosome : chosen.indices()) {
    const int gene = rng.DrawInRange(0, params.geneCount - 1, 0);
    // The gene is drawn before this check, so the random sequence is the same whatever the domain
    // length.
    if (params.domainLength < 2) continue;
    const int first = rng.DrawInRange(0, params.domainLength - 2, 0);
    // last is always above first, so at least two positions are reversed.
    const int last = rng.DrawInRange(first + 1, params.domainLength - 1, 0);
    InvertDomainStretch(params, genome::Row(codes, static_cast<std::size_t>(chromosome), rowLength),
                        gene, first, last);
  }
}

}  // namespace gep::operators
