#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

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

// One function application of a grid, in evaluation order: the function in
// cell `parent` takes its arguments from cell `firstChild` (and the next one).
struct GridStep {
  char function = kEmptyCell;
  std::uint8_t arity = 0;
  std::uint8_t parent = 0;
  std::uint8_t firstChild = 0;
};

// The order in which evaluation visits one grid, worked out once per
// generation: the cells that hold the terminal, and the function applications
// bottom row first, each row's parents left to right. A tree never reads more
// symbols than its gene holds.
inline constexpr std::size_t kMaxTreeSymbols = static_cast<std::size_t>(genome::kGeneLength);

// A tree's symbols in reading order, zero-padded. A gene's tree, and so its
// value at every fitness case, is fixed by the symbols it reads.
using TreeKey = std::array<char, 16>;
static_assert(kMaxTreeSymbols <= std::tuple_size_v<TreeKey>);

struct GridPlan {
  TreeKey key;
  std::array<std::uint8_t, kMaxTreeSymbols> terminalCells;
  std::array<GridStep, kMaxTreeSymbols> steps;
  std::uint8_t terminalCount = 0;
  std::uint8_t stepCount = 0;
};

// What the translation learns about every grid besides its two layers: how
// many cells each row holds (rows fill from cell 0 without gaps, and a row of
// length 0 ends the tree) and the evaluation plan, so that evaluation visits
// only the cells a tree occupies.
struct TreeShapes {
  std::array<std::array<std::uint8_t, kGridRows>, kGridCount> rowLengths{};
  std::array<std::uint8_t, kGridCount> rowCounts{};
  std::array<GridPlan, kGridCount> plans{};
  // For every grid, the first grid of the population with the same tree (the
  // grid itself when none comes before it): evaluating one of them is enough.
  std::array<std::uint8_t, kGridCount> firstSameTree{};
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
