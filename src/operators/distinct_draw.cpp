#include "operators/distinct_draw.hpp"

#include <algorithm>
#include <cassert>

namespace gep::operators {

bool ChromosomeList::Contains(int index) const {
  return std::ranges::find(indices(), index) != indices().end();
}

ChromosomeList DrawDistinctChromosomes(random::RandomSource& rng, int count) {
  assert(count >= 1 && count <= genome::kPopulationSize);
  ChromosomeList list;
  int previous = 0;
  while (list.size() < static_cast<std::size_t>(count)) {
    previous = rng.DrawInRange(0, genome::kPopulationSize - 1, previous);
    if (!list.Contains(previous)) list.Append(previous);
  }
  return list;
}

}  // namespace gep::operators
