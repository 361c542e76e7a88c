#include "expression/grid.hpp"

#include <algorithm>
#include <cassert>

namespace gep::expression {

namespace {

struct GeneSource {
  std::span<const char> symbols;
  std::span<const std::int32_t> codes;
  std::size_t firstPosition;
};

struct GridTarget {
  std::span<char> symbols;
  std::span<double> values;
  std::span<std::uint8_t, kGridRows> rowLengths;
};

// Each row takes as many symbols as the row above has arguments; a row of
// terminals only closes the tree and leaves the rest of the gene unread.
std::uint8_t ReadGene(const GeneSource& gene, const GridTarget& grid) {
  std::size_t position = gene.firstPosition;
  std::size_t rowSymbols = 1;
  std::size_t row = 0;
  for (;;) {
    assert(row < kGridRows && rowSymbols <= kGridColumns);
    std::size_t argumentCount = 0;
    for (std::size_t column = 0; column < rowSymbols; ++column, ++position) {
      const char symbol = gene.symbols[position];
      grid.symbols[row * kGridColumns + column] = symbol;
      grid.values[row * kGridColumns + column] = static_cast<double>(gene.codes[position]);
      argumentCount += static_cast<std::size_t>(Arity(symbol));
    }
    grid.rowLengths[row] = static_cast<std::uint8_t>(rowSymbols);
    ++row;
    if (argumentCount == 0) return static_cast<std::uint8_t>(row);
    rowSymbols = argumentCount;
  }
}

}  // namespace

int Arity(char symbol) {
  switch (symbol) {
    case 'Q':
    case 'F':
    case 'T':
    case 'E':
    case 'L':
      return 1;
    case '*':
    case '/':
    case '%':
    case 'P':
    case '+':
    case '-':
      return 2;
    default:
      return 0;
  }
}

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree, TreeShapes& shapes) {
  assert(parseTree.size() == kParseTreeCells);
  auto values = genome::CreateBuffer<double>(allocation, kParseTreeCells, "pParseTreeNumerica");
  std::ranges::fill(parseTree, kEmptyCell);
  std::ranges::fill(values.span(), 0.0);
  shapes.rowLengths = {};
  constexpr auto kChromosomeLength = static_cast<std::size_t>(genome::kChromosomeLength);
  constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
  for (std::size_t grid = 0; grid < kGridCount; ++grid) {
    const std::size_t chromosome = grid / genome::kGeneCount;
    const std::size_t gene = grid % genome::kGeneCount;
    const GeneSource source{symbols, codes, chromosome * kChromosomeLength + gene * kGeneLength};
    const GridTarget target{parseTree.subspan(grid * kGridCells, kGridCells),
                            values.span().subspan(grid * kGridCells, kGridCells),
                            shapes.rowLengths[grid]};
    shapes.rowCounts[grid] = ReadGene(source, target);
  }
  return values;
}

}  // namespace gep::expression
