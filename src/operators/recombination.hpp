#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Rows of a recombining pair: the two sources and their rows in the work copy.
struct RecombiningPair {
  std::span<const std::int32_t> sourceA;
  std::span<const std::int32_t> sourceB;
  std::span<std::uint16_t> targetA;
  std::span<std::uint16_t> targetB;
};

// Writes both targets from their sources, exchanging positions first to last - 1.
void ExchangeStretch(const RecombiningPair& pair, int first, int last);

// In 4 pairs of distinct chromosomes, exchanges everything from a drawn point
// (1 to 38) to the end.
void RecombineOnePoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       std::span<std::int32_t> codes);

// In 4 pairs of distinct chromosomes, exchanges the stretch from a first point
// (1 to 32) up to, not including, a second one drawn above it (up to 38).
void RecombineTwoPoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       std::span<std::int32_t> codes);

// Exchanges one whole gene (0 to 2) between 2 distinct chromosomes.
void RecombineGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   std::span<std::int32_t> codes);

}  // namespace gep::operators
