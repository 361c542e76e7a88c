#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "random/generator.hpp"

namespace gep::operators {

// Chromosome indices in the order they were accepted. Its storage is made
// once, for as many indices as the population holds, and reused by every draw.
class ChromosomeList {
 public:
  explicit ChromosomeList(int capacity) : indices_(static_cast<std::size_t>(capacity)) {}

  std::span<const int> indices() const { return {indices_.data(), count_}; }
  bool Contains(int index) const;
  void Append(int index) { indices_[count_++] = index; }
  void Clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  std::size_t capacity() const { return indices_.size(); }
  int operator[](std::size_t position) const { return indices_[position]; }

 private:
  std::vector<int> indices_;
  std::size_t count_ = 0;
};

// Refills `list` with `count` distinct chromosome indices from 0 to
// populationSize - 1. A repeat is dropped but still passed on as the previous
// value of the next draw. A count of 0 draws nothing.
void DrawDistinctChromosomes(random::RandomSource& rng, int populationSize, int count,
                             ChromosomeList& list);

}  // namespace gep::operators
