#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"

namespace gep::expression {

// One gene's tree is laid out as 7 rows of 7 cells, row by row; row 0 holds the
// root and each later row the arguments of the functions in the row above.
inline constexpr std::size_t kGridRows = 7;
inline constexpr std::size_t kGridColumns = 7;
inline constexpr std::size_t kGridCells = kGridRows * kGridColumns;
inline constexpr std::size_t kGridCount =
    static_cast<std::size_t>(genome::kPopulationSize * genome::kGeneCount);
inline constexpr std::size_t kParseTreeCells = kGridCount * kGridCells;
inline constexpr char kEmptyCell = '#';

// Where cell (row, column) of gene `gene` of chromosome `chromosome` lies in the
// flat symbol and value layers.
constexpr std::size_t CellIndex(std::size_t chromosome, std::size_t gene, std::size_t row,
                                std::size_t column) {
  return ((chromosome * genome::kGeneCount + gene) * kGridRows + row) * kGridColumns + column;
}

// How many cells each row of each grid holds, recorded by the translation so
// that evaluation visits only the cells a tree occupies. Rows fill from cell 0
// without gaps, and a row of length 0 ends the tree.
struct TreeShapes {
  std::array<std::array<std::uint8_t, kGridRows>, kGridCount> rowLengths{};
  std::array<std::uint8_t, kGridCount> rowCounts{};
};

// How many arguments the function written as `symbol` takes; 0 for terminals.
int Arity(char symbol);

// Reads every gene in level order into its grid: the symbols into `parseTree`,
// and the codes, as doubles, into the value layer that it creates and returns.
genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree, TreeShapes& shapes);

}  // namespace gep::expression
