#pragma once

#include <cstdint>
#include <span>

#include "random/generator.hpp"

namespace gep::operators {

// A mutation point (1 to 1170) resolved to a chromosome and a position in it.
struct MutationSite {
  int chromosome;
  int position;
  bool inHead;
};

// Point p stands for chromosome (p - 1) / 39 and position (p - 1) % 39.
MutationSite LocateMutationPoint(int point);

// Draws codes from 1 to 5 until one differs from `current`, and returns it.
std::int32_t DrawDifferentCode(random::RandomSource& rng, std::int32_t current);

// Draws 51 points over the whole population, then gives every head point a
// new code; tail points change nothing and draw nothing.
void MutatePopulation(random::RandomSource& rng, std::span<std::int32_t> codes);

}  // namespace gep::operators
