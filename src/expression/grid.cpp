#include "expression/grid.hpp"

#include <algorithm>
#include <cassert>

namespace gep::expression {

namespace {

// A table rather than a switch: translation looks up every symbol it reads.
constexpr std::array<std::uint8_t, 256> MakeArityTable() {
  std::array<std::uint8_t, 256> arities{};
  for (const char symbol : {'Q', 'F', 'T', 'E', 'L'})
    arities[static_cast<unsigned char>(symbol)] = 1;
  for (const char symbol : {'*', '/', '%', 'P', '+', '-'})
    arities[static_cast<unsigned char>(symbol)] = 2;
  return arities;
}

constexpr std::array<std::uint8_t, 256> kArities = MakeArityTable();

}  // namespace

int Arity(char symbol) { return kArities[static_cast<unsigned char>(symbol)]; }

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
