#include "expression/grid.hpp"

#include <cassert>
#include <cstring>

namespace gep::expression {

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols, TreeShapes& shapes) {
  auto values = genome::CreateBuffer<double>(allocation, kParseTreeCells, "pParseTreeNumerica");
  constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
  assert(symbols.size() == kGridCount * kGeneLength);
  // The genes of a chromosome follow one another, so gene 3i + g starts at 13 (3i + g).
  for (std::size_t grid = 0; grid < kGridCount; ++grid) {
    GeneKey& key = shapes.genes[grid];
    key = {};
    std::memcpy(key.data(), symbols.data() + grid * kGeneLength, kGeneLength);
  }
  return values;
}

}  // namespace gep::expression
