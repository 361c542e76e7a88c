/*
 * Builds the target row from the source in one pass over its positions. Positions before the site
 * or from the head's end on are copied as they are. The next `length` positions take the element,
 * and the rest of the head takes the old head shifted back by `length`. With domains the element's
 * sequence indices are mapped to chromosome positions, in a loop of its own.
 */
#include "operators/head_insertion.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace gep::operators {

namespace {

// The element read along the heads and tails, passing over the domains.
[[gnu::noinline]] void InsertAcrossDomains(std::span<const std::int32_t> source,
                                           std::span<std::int32_t> target, std::size_t site,
                                           std::size_t headEnd, std::size_t elementStart,
                                           std::size_t length, ExpressedSequence sequence) {
  for (std::size_t position = 0; position < source.size(); ++position) {
    if (position < site || position >= headEnd) {
      target[position] = source[position];
    } else if (position < site + length) {
      const auto index = static_cast<int>(elementStart + position - site);
      // With expressedLength 5 and domainLength 3, index 7 maps to 7 / 5 * 8 + 7 % 5 = 10, past
      // the first domain.
      target[position] = source[static_cast<std::size_t>(sequence.Position(index))];
    } else {
      // Here position is at least site + length, so the read starts at the site: with site 2 and
      // length 3, position 6 reads source 3.
      target[position] = source[position - length];
    }
  }
}

}  // namespace

void InsertIntoHead(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                    const HeadInsertion& insertion) {
  const auto site = static_cast<std::size_t>(insertion.site);
  const auto elementStart = static_cast<std::size_t>(insertion.elementStart);
  // An absolute position one past the head: the tail and all later genes are copied unchanged.
  const auto headEnd = static_cast<std::size_t>(insertion.geneStart + insertion.headLength);
  const ExpressedSequence& sequence = insertion.sequence;
  const auto sequenceSize =
      static_cast<std::size_t>(sequence.Size(static_cast<int>(source.size())));
  assert(elementStart < sequenceSize && headEnd <= source.size());
  // Only the codes that exist make up the element, so that a long element
  // near the sequence's end is read within it.
  const std::size_t length =
      std::min(static_cast<std::size_t>(insertion.length), sequenceSize - elementStart);
  if (sequence.domainLength != 0) {
    InsertAcrossDomains(source, target, site, headEnd, elementStart, length, sequence);
    return;
  }
  for (std::size_t position = 0; position < source.size(); ++position) {
    if (position < site || position >= headEnd) {
      target[position] = source[position];
    } else if (position < site + length) {
      // Without domains a sequence index is the chromosome position itself.
      target[position] = source[elementStart + position - site];
    } else {
      target[position] = source[position - length];
    }
  }
}

}  // namespace gep::operators
