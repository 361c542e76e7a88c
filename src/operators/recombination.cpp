#include "operators/recombination.hpp"

#include <algorithm>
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
  // Three plain runs instead of a test per position: before the stretch, the
  // stretch itself (empty when last does not lie beyond first) and after it.
  const auto rowLength = static_cast<int>(pair.sourceA.size());
  const auto stretchStart = static_cast<std::size_t>(std::clamp(first, 0, rowLength));
  const auto stretchEnd =
      std::max(stretchStart, static_cast<std::size_t>(std::clamp(last, 0, rowLength)));
  const auto copyRun = [](std::span<const std::int32_t> source, std::span<std::uint16_t> target,
                          std::size_t begin, std::size_t end) {
    for (std::size_t position = begin; position < end; ++position) {
      target[position] = static_cast<std::uint16_t>(source[position]);
    }
  };
  const auto rowEnd = static_cast<std::size_t>(rowLength);
  copyRun(pair.sourceA, pair.targetA, 0, stretchStart);
  copyRun(pair.sourceB, pair.targetB, 0, stretchStart);
  copyRun(pair.sourceB, pair.targetA, stretchStart, stretchEnd);
  copyRun(pair.sourceA, pair.targetB, stretchStart, stretchEnd);
  copyRun(pair.sourceA, pair.targetA, stretchEnd, rowEnd);
  copyRun(pair.sourceB, pair.targetB, stretchEnd, rowEnd);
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
