#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "random/generator.hpp"

namespace gep::operators {

// Chromosome indices in the order they were accepted. Its storage is made
// once, for as many indices as the population holds, and reused by every draw.
// Membership is a stamp per index: an index is in the list when its stamp is
// the list's current epoch, so a test costs the same at any population size
// and emptying the list is one increment.
class ChromosomeList {
 public:
  explicit ChromosomeList(int capacity)
      : indices_(static_cast<std::size_t>(capacity)), stamps_(static_cast<std::size_t>(capacity)) {}

  std::span<const int> indices() const { return {indices_.data(), count_}; }
  // False as well for an index beyond the capacity.
  bool Contains(int index) const {
    const auto position = static_cast<std::size_t>(index);
    return position < stamps_.size() && stamps_[position] == epoch_;
  }
  void Append(int index);
  void Clear();
  std::size_t size() const { return count_; }
  std::size_t capacity() const { return indices_.size(); }
  int operator[](std::size_t position) const { return indices_[position]; }

 private:
  std::vector<int> indices_;
  // Stamps start at 0 and the first epoch is 1, so a new list holds nothing.
  std::vector<std::uint32_t> stamps_;
  std::uint32_t epoch_ = 1;
  std::size_t count_ = 0;
};

// Refills `list` with `count` distinct chromosome indices from 0 to
// populationSize - 1 (at most the list's capacity). A repeat is dropped but
// still passed on as the previous value of the next draw. A count of 0 draws
// nothing.
void DrawDistinctChromosomes(random::RandomSource& rng, int populationSize, int count,
                             ChromosomeList& list);

}  // namespace gep::operators
