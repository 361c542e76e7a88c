#pragma once

// The roulette's slice search as first written: a walk from the first slice.
// Tests hold the halving search of src/selection to it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace gep::test_support::reference {

inline int SelectBySpin(std::span<const std::int32_t> bounds, int spin) {
  for (std::size_t chromosome = 0; chromosome < bounds.size(); ++chromosome) {
    if (bounds[chromosome] >= spin) return static_cast<int>(chromosome);
  }
  return static_cast<int>(bounds.size()) - 1;
}

}  // namespace gep::test_support::reference
