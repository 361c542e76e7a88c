#include "operators/is_transposition.hpp"

#include <algorithm>
#include <cstddef>

#include "operators/head_insertion.hpp"
#include "operators/work_copy.hpp"

namespace gep::operators {

namespace {

// Where elements may start and where they may land, from the run's sizes.
struct IsRanges {
  // An element never starts on the last positions, so even the longest one
  // ends before the chromosome's last position.
  int lastElementStart;
  // The sites lie from 1 to this many positions after the root: the head
  // keeps room after the longest element, and at least the first position
  // after the root can receive one.
  int lastSiteOffset;
};

IsRanges RangesOf(const genome::RunParameters& params, ExpressedSequence sequence) {
  const int longest = *std::ranges::max_element(params.isElementLengths);
  return {sequence.Size(params.chromosomeLength) - 1 - longest,
          std::max(1, params.headLength - 1 - longest)};
}

}  // namespace

void ApplyIsTransposition(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                          int geneStart, int headLength, int elementStart, int site, int length,
                          ExpressedSequence sequence) {
  InsertIntoHead(source, target,
                 HeadInsertion{geneStart, headLength, site, elementStart, length, sequence});
}

void TransposeIsElements(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                         const genome::RunParameters& params, ChromosomeList& chosen,
                         std::span<std::int32_t> codes) {
  const ExpressedSequence sequence{params.expressedLength(), params.domainLength};
  const IsRanges ranges = RangesOf(params, sequence);
  const int lengthCount = static_cast<int>(params.isElementLengths.size());
  RewriteDrawnRows<std::int32_t>(
      rng, allocation, params, chosen, codes, "pCromossomaPosInser", params.isTranspositionCount,
      [&](std::span<const std::int32_t> source, std::span<std::int32_t> target) {
        // Always four draws, in this order, whatever they turn out to be.
        const int geneStart = params.geneLength * rng.DrawInRange(0, params.geneCount - 1, 0);
        const int elementStart = rng.DrawInRange(0, ranges.lastElementStart, 0);
        const int site = rng.DrawInRange(geneStart + 1, geneStart + ranges.lastSiteOffset, 0);
        const int length =
            params
                .isElementLengths[static_cast<std::size_t>(rng.DrawInRange(1, lengthCount, 0) - 1)];
        ApplyIsTransposition(source, target, geneStart, params.headLength, elementStart, site,
                             length, sequence);
      });
}

}  // namespace gep::operators
