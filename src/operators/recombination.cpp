#include "operators/recombination.hpp"

#include <cstddef>

#include "genome/parameters.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

namespace {

constexpr int kLastPosition = genome::kChromosomeLength - 1;
// The first point of two-point recombination stops short of the last gene's tail.
constexpr int kLastTwoPointStart = 32;

// The stretch a pair exchanges, drawn once per pair.
struct Stretch {
  int first;
  int last;
};

// Runs a recombination over the pairs of the distinct draw; `drawStretch`
// makes each pair's own draws.
template <typename DrawStretch>
void RecombinePairs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                    std::span<std::int32_t> codes, std::string_view workCopyName,
                    int chromosomeCount, DrawStretch drawStretch) {
  RewriteDrawnPairs<std::uint16_t>(
      rng, allocation, codes, workCopyName, chromosomeCount,
      [&drawStretch](std::span<const std::int32_t> sourceA, std::span<const std::int32_t> sourceB,
                     std::span<std::uint16_t> targetA, std::span<std::uint16_t> targetB) {
        const Stretch stretch = drawStretch();
        ExchangeStretch(RecombiningPair{sourceA, sourceB, targetA, targetB}, stretch.first,
                        stretch.last);
      });
}

}  // namespace

void ExchangeStretch(const RecombiningPair& pair, int first, int last) {
  // One pass with a choice per position, written without branches so that
  // positions are handled several at a time: a position is exchanged when it
  // lies in [first, last).
  const std::size_t rowLength = pair.sourceA.size();
  for (std::size_t position = 0; position < rowLength; ++position) {
    const auto signedPosition = static_cast<int>(position);
    const bool exchanged = (signedPosition >= first) & (signedPosition < last);
    const std::int32_t a = pair.sourceA[position];
    const std::int32_t b = pair.sourceB[position];
    pair.targetA[position] = static_cast<std::uint16_t>(exchanged ? b : a);
    pair.targetB[position] = static_cast<std::uint16_t>(exchanged ? a : b);
  }
}

void RecombineOnePoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       std::span<std::int32_t> codes) {
  int previousPoint = 0;
  RecombinePairs(rng, allocation, codes, "pCromossomaPosRec",
                 genome::kRunParameters.onePointRecombinationCount, [&] {
                   previousPoint = rng.DrawInRange(1, kLastPosition, previousPoint);
                   return Stretch{previousPoint, genome::kChromosomeLength};
                 });
}

void RecombineTwoPoint(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       std::span<std::int32_t> codes) {
  RecombinePairs(rng, allocation, codes, "pCromPosRec2P",
                 genome::kRunParameters.twoPointRecombinationCount, [&] {
                   const int first = rng.DrawInRange(1, kLastTwoPointStart, 0);
                   const int second = rng.DrawInRange(first + 1, kLastPosition, 0);
                   return Stretch{first, second};
                 });
}

void RecombineGene(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                   std::span<std::int32_t> codes) {
  RecombinePairs(rng, allocation, codes, "pCromPosGeneRec",
                 genome::kRunParameters.geneRecombinationCount, [&] {
                   const int gene = rng.DrawInRange(0, genome::kGeneCount - 1, 0);
                   return Stretch{gene * genome::kGeneLength, (gene + 1) * genome::kGeneLength};
                 });
}

}  // namespace gep::operators
