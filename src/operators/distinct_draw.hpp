#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "genome/parameters.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Up to 30 chromosome indices, in the order they were accepted.
class ChromosomeList {
 public:
  std::span<const int> indices() const { return {indices_.data(), count_}; }
  bool Contains(int index) const;
  void Append(int index) { indices_[count_++] = index; }
  std::size_t size() const { return count_; }
  int operator[](std::size_t position) const { return indices_[position]; }

 private:
  std::array<int, genome::kPopulationSize> indices_{};
  std::size_t count_ = 0;
};

// Draws `count` distinct chromosome indices from 0 to 29. A repeat is dropped
// but still passed on as the previous value of the next draw.
ChromosomeList DrawDistinctChromosomes(random::RandomSource& rng, int count);

}  // namespace gep::operators
