/*
 * Keeps a reusable list of accepted chromosome indices whose membership test and emptying cost
 * constant time, and fills it by drawing until enough distinct indices are accepted.
 */
#include "operators/distinct_draw.hpp"

#include <algorithm>
#include <cassert>

namespace gep::operators {

void ChromosomeList::Append(int index) {
  // Appending a duplicate or an out-of-range index breaks the one-stamp-per-member rule.
  assert(index >= 0 && static_cast<std::size_t>(index) < capacity() && !Contains(index));
  indices_[count_++] = index;
  stamps_[static_cast<std::size_t>(index)] = epoch_;
}

void ChromosomeList::Clear() {
  count_ = 0;
  // The new epoch matches no stamp, which empties the list without touching the stamps.
  ++epoch_;
  // After 2^32 clears the epoch would meet the stamps of earlier ones again.
  if (epoch_ == 0) {
    // After the wrap, every stamp is zeroed so that none equals the restarted epoch 1.
    std::ranges::fill(stamps_, 0U);
    epoch_ = 1;
  }
}

void DrawDistinctChromosomes(random::RandomSource& rng, int populationSize, int count,
                             ChromosomeList& list) {
  assert(count >= 0 && count <= populationSize);
  assert(static_cast<std::size_t>(populationSize) <= list.capacity());
  list.Clear();
  int previous = 0;
  // The loop ends only because count is at most populationSize, so enough distinct indices exist.
  while (list.size() < static_cast<std::size_t>(count)) {
    previous = rng.DrawInRange(0, populationSize - 1, previous);
    if (!list.Contains(previous)) list.Append(previous);
  }
}

}  // namespace gep::operators
