#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Gives params.dcMutationCount domain positions another constant index. Point
// by point: a point p from 1 to the population's domain positions (counted
// gene by gene, p - 1 = gene * domainLength + offset), then a new index drawn
// from 0 to constantCount - 1 until it differs from the one there. With a
// single constant there is no other index: the points are drawn and nothing
// changes. A count of 0 draws nothing.
void MutateDomains(random::RandomSource& rng, const genome::RunParameters& params,
                   std::span<std::int32_t> codes);

}  // namespace gep::operators
