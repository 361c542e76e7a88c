#include "operators/recombination.hpp"

#include <algorithm>
#include <cstddef>

#include "genome/constants.hpp"
#include "genome/population.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

namespace {

// The stretch a pair exchanges, drawn once per pair.
struct Stretch {
  int first;
  int last;
};

// Swaps the constants of every gene of chromosomes `a` and `b` whose domain
// begins inside the exchanged stretch.
void ExchangeConstants(const genome::RunParameters& params, std::span<double> constants,
                       std::size_t a, std::size_t b, Stretch stretch) {
  for (int gene = 0; gene < params.geneCount; ++gene) {
    const int domainStart = gene * params.geneLength + params.expressedLength();
    if (domainStart < stretch.first || domainStart >= stretch.last) continue;
    const auto index = static_cast<std::size_t>(gene);
    std::ranges::swap_ranges(genome::GeneConstants(constants, params, a, index),
                             genome::GeneConstants(constants, params, b, index));
  }
}

// Runs a recombination over the pairs of the distinct draw; `drawStretch`
// makes each pair's own draws. The constants are exchanged in a form of its
// own, so that a population without them pays nothing for them.
template <bool kWithConstants, typename DrawStretch>
void RecombinePairsAs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      const genome::RunParameters& params, ChromosomeList& chosen,
                      std::span<std::int32_t> codes, std::span<double> constants,
                      std::string_view workCopyName, int chromosomeCount, DrawStretch drawStretch) {
  std::size_t pairStart = 0;  // pairs are rewritten in the order they were drawn
  RewriteDrawnPairs<std::uint16_t>(
      rng, allocation, params, chosen, codes, workCopyName, chromosomeCount,
      [&](std::span<const std::int32_t> sourceA, std::span<const std::int32_t> sourceB,
          std::span<std::uint16_t> targetA, std::span<std::uint16_t> targetB) {
        const Stretch stretch = drawStretch();
        ExchangeStretch(RecombiningPair{sourceA, sourceB, targetA, targetB}, stretch.first,
                        stretch.last);
        if constexpr (kWithConstants) {
          ExchangeConstants(params, constants, static_cast<std::size_t>(chosen[pairStart]),
                            static_cast<std::size_t>(chosen[pairStart + 1]), stretch);
          pairStart += 2;
        }
      });
}

template <typename DrawStretch>
void RecombinePairs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                    const genome::RunParameters& params, ChromosomeList& chosen,
                    std::span<std::int32_t> codes, std::span<double> constants,
                    std::string_view workCopyName, int chromosomeCount, DrawStretch drawStretch) {
  if (constants.empty()) {
    RecombinePairsAs<false>(rng, allocation, params, chosen, codes, constants, workCopyName,
                            chromosomeCount, drawStretch);
  } else {
    RecombinePairsAs<true>(rng, allocation, params, chosen, codes, constants, workCopyName,
                           chromosomeCount, drawStretch);
  }
}

}  // namespace

void ExchangeStretch(const RecombiningPair& pair, int first, int last) {
  // One pass with a choice per position, written without branches so that
  // positions are handled several at a time: a position is exchanged when it
  // lies in [first, last).
  genome::WithRowLength(pair.sourceA.size(), [&](auto rowLength) {
    for (std::size_t position = 0; position < rowLength; ++position) {
      const auto signedPosition = static_cast<int>(position);
      const bool exchanged = (signedPosition >= first) & (signedPosition < last);
      const std::int32_t a = pair.sourceA[position];
      const std::int32_t b = pair.sourceB[position];
      pair.targetA[position] = static_cast<std::uint16_t>(exchanged ? b : a);
      pair.targetB[position] = static_cast<std::uint16_t>(exchanged ? a : b);
    }
  });
}

void RecombineOnePoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       const genome::RunParameters& params, ChromosomeList& chosen,
                       std::span<std::int32_t> codes, std::span<double> constants) {
  const int lastPosition = params.chromosomeLength - 1;
  int previousPoint = 0;
  RecombinePairs(rng, allocation, params, chosen, codes, constants, "pCromossomaPosRec",
                 params.onePointRecombinationCount, [&] {
                   previousPoint = rng.DrawInRange(1, lastPosition, previousPoint);
                   return Stretch{previousPoint, params.chromosomeLength};
                 });
}

void RecombineTwoPoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       const genome::RunParameters& params, ChromosomeList& chosen,
                       std::span<std::int32_t> codes, std::span<double> constants) {
  const int lastPosition = params.chromosomeLength - 1;
  // The first point stops at the first tail position of the last gene, and
  // always leaves a position for the second point above it. A chromosome of
  // two positions has no such pair of points: its pairs stay as they are.
  const int firstTailOfLastGene = params.chromosomeLength - params.domainLength - params.tailLength;
  const int lastFirstPoint = std::min(firstTailOfLastGene, lastPosition - 1);
  RecombinePairs(rng, allocation, params, chosen, codes, constants, "pCromPosRec2P",
                 params.twoPointRecombinationCount, [&] {
                   if (lastFirstPoint < 1) return Stretch{0, 0};
                   const int first = rng.DrawInRange(1, lastFirstPoint, 0);
                   const int second = rng.DrawInRange(first + 1, lastPosition, 0);
                   return Stretch{first, second};
                 });
}

void RecombineGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   const genome::RunParameters& params, ChromosomeList& chosen,
                   std::span<std::int32_t> codes, std::span<double> constants) {
  RecombinePairs(rng, allocation, params, chosen, codes, constants, "pCromPosGeneRec",
                 params.geneRecombinationCount, [&] {
                   const int gene = rng.DrawInRange(0, params.geneCount - 1, 0);
                   return Stretch{gene * params.geneLength, (gene + 1) * params.geneLength};
                 });
}

}  // namespace gep::operators
