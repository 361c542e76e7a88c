#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// A mutation point (1 to the population's head and tail positions) resolved
// to a chromosome and a position in it.
struct MutationSite {
  int chromosome;
  int position;
  bool inHead;
};

// Point p counts the heads and tails of the population in order, passing over
// the domains: without constants, chromosome (p - 1) / chromosomeLength and
// position (p - 1) % chromosomeLength.
MutationSite LocateMutationPoint(int point, const genome::RunParameters& params);

// Draws codes from `firstCode` to `lastCode` until one differs from `current`,
// and returns it.
std::int32_t DrawDifferentCode(random::RandomSource& rng, int firstCode, int lastCode,
                               std::int32_t current);

// Draws params.mutationPointCount points over the heads and tails into
// `points` (at least that long), then gives every head point a new code of the
// whole set and, with two terminals or more, every tail point a new terminal;
// with a single terminal a tail point changes nothing and draws nothing.
void MutatePopulation(random::RandomSource& rng, const genome::RunParameters& params,
                      std::span<int> points, std::span<std::int32_t> codes);

}  // namespace gep::operators
