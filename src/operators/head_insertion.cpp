#include "operators/head_insertion.hpp"

#include <cassert>
#include <cstddef>

#include "genome/parameters.hpp"

namespace gep::operators {

void InsertIntoHead(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                    const HeadInsertion& insertion) {
  const auto site = static_cast<std::size_t>(insertion.site);
  const auto length = static_cast<std::size_t>(insertion.length);
  const auto elementStart = static_cast<std::size_t>(insertion.elementStart);
  const auto tailStart = static_cast<std::size_t>(insertion.geneStart + genome::kHeadLength);
  assert(site + length <= tailStart && elementStart + length <= source.size());
  for (std::size_t position = 0; position < source.size(); ++position) {
    if (position < site || position >= tailStart) {
      target[position] = source[position];
    } else if (position < site + length) {
      target[position] = source[elementStart + position - site];
    } else {
      target[position] = source[position - length];
    }
  }
}

}  // namespace gep::operators
