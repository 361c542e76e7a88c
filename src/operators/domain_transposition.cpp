/*
 * Picks distinct chromosomes and, in each, copies a random stretch of one gene's domain to a
 * random site in that domain. The positions from the site on shift right, and whatever passes the
 * domain's end is lost; positions before the site stay as they were. For example, a domain abcdef
 * with first 1, last 2 and site 3 becomes abcbcd.
 */
#include "operators/domain_transposition.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "genome/population.hpp"

namespace gep::operators {

void CopyDomainStretch(const genome::RunParameters& params, std::span<std::int32_t> row, int gene,
                       int first, int last, int site) {
  const auto domain =
      row.subspan(static_cast<std::size_t>(gene * params.geneLength + params.expressedLength()),
                  static_cast<std::size_t>(params.domainLength));
  // Source and destination can overlap, so the copy reads from a snapshot taken before any write.
  const std::vector<std::int32_t> before(domain.begin(), domain.end());
  const auto at = [&](int position) { return before[static_cast<std::size_t>(position)]; };
  const int length = last - first + 1;
  for (int position = site; position < params.domainLength; ++position) {
    // A stretch reaching past the domain's end is cut short. When it fits, later positions take
    // the old values from length places earlier.
    domain[static_cast<std::size_t>(position)] =
        position < site + length ? at(first + position - site) : at(position - length);
  }
}

void TransposeDomains(random::RandomSource& rng, const genome::RunParameters& params,
                      ChromosomeList& chosen, std::span<std::int32_t> codes) {
  if (params.dcTranspositionCount == 0) return;
  DrawDistinctChromosomes(rng, params.populationSize, params.dcTranspositionCount, chosen);
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  const int lastPosition = params.domainLength - 1;
  for (const int chromosome : chosen.indices()) {
    const int gene = rng.DrawInRange(0, params.geneCount - 1, 0);
    const int first = rng.DrawInRange(0, lastPosition, 0);
    // last may equal first, so the stretch has at least one position.
    const int last = rng.DrawInRange(first, lastPosition, 0);
    // The site is drawn apart from the stretch and may fall inside it.
    const int site = rng.DrawInRange(0, lastPosition, 0);
    CopyDomainStretch(params, genome::Row(codes, static_cast<std::size_t>(chromosome), rowLength),
                      gene, first, last, site);
  }
}

}  // namespace gep::operators
