#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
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

// Every recombination cuts through domains as it cuts through heads and
// tails, and a pair exchanges the constants of gene g (`constants`: empty
// without them) exactly when it exchanges the first position of g's domain.

// In the pairs of params.onePointRecombinationCount distinct chromosomes,
// exchanges everything from a drawn point (1 to the last position) to the end.
void RecombineOnePoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       const genome::RunParameters& params, ChromosomeList& chosen,
                       std::span<std::int32_t> codes, std::span<double> constants = {});

// In the pairs of params.twoPointRecombinationCount distinct chromosomes,
// exchanges the stretch from a first point (1 to the first tail position of
// the last gene) up to, not including, a second one drawn above it (up to the
// last position).
void RecombineTwoPoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       const genome::RunParameters& params, ChromosomeList& chosen,
                       std::span<std::int32_t> codes, std::span<double> constants = {});

// Exchanges one whole gene between the pairs of params.geneRecombinationCount
// distinct chromosomes.
void RecombineGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   const genome::RunParameters& params, ChromosomeList& chosen,
                   std::span<std::int32_t> codes, std::span<double> constants = {});

}  // namespace gep::operators
