#include "expression/grid.hpp"

#include <algorithm>
#include <cassert>

namespace gep::expression {

// Reading row by row and reading on until every argument has its symbol are the
// same walk: a row of terminals is reached exactly when the symbols read so far
// are as many as the root and all the arguments of the functions among them.
TreeKey ReadTree(std::span<const char> geneSymbols) {
  TreeKey key{};
  std::size_t needed = 1;
  // A well-formed gene always closes within its own symbols; a tree cut short by
  // the end of the gene is left incomplete, and evaluation rejects it.
  const std::size_t end = std::min(geneSymbols.size(), kMaxTreeSymbols);
  for (std::size_t position = 0; position < needed && position < end; ++position) {
    const char symbol = geneSymbols[position];
    key[position] = symbol;
    needed += kArities[static_cast<unsigned char>(symbol)];
  }
  return key;
}

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols, TreeShapes& shapes) {
  auto values = genome::CreateBuffer<double>(allocation, kParseTreeCells, "pParseTreeNumerica");
  constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
  assert(symbols.size() == kGridCount * kGeneLength);
  // The genes of a chromosome follow one another, so gene 3i + g starts at 13 (3i + g).
  for (std::size_t grid = 0; grid < kGridCount; ++grid)
    shapes.trees[grid] = ReadTree(symbols.subspan(grid * kGeneLength, kGeneLength));
  return values;
}

}  // namespace gep::expression
