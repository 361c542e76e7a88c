#include "operators/distinct_draw.hpp"

#include <algorithm>
#include <cassert>

namespace gep::operators {

bool ChromosomeList::Contains(int index) const {
  return std::ranges::find(indices(), index) != indices().end();
}

void DrawDistinctChromosomes(random::RandomSource& rng, int populationSize, int count,
                             ChromosomeList& list) {
  assert(count >= 0 && count <= populationSize);
  assert(static_cast<std::size_t>(count) <= list.capacity());
  list.Clear();
  int previous = 0;
  while (list.size() < static_cast<std::size_t>(count)) {
    previous = rng.DrawInRange(0, populationSize - 1, previous);
    if (!list.Contains(previous)) list.Append(previous);
  }
}

}  // namespace gep::operators
