#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"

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

// A tree never reads more symbols than its gene holds.
inline constexpr std::size_t kMaxTreeSymbols = static_cast<std::size_t>(genome::kGeneLength);

// A gene's symbols, zero-padded. Its tree, read in level order, is their
// beginning: the root, then row 1, row 2 and so on, each row left to right, and
// the arguments of the function at position p are the next one or two
// positions after the arguments of every function before p. So a gene's value
// at every fitness case follows from its key.
using GeneKey = std::array<char, 16>;
static_assert(kMaxTreeSymbols <= std::tuple_size_v<GeneKey>);

// What translation hands to evaluation: every gene of the population, gene g of
// chromosome i at index 3i + g.
struct TreeShapes {
  std::array<GeneKey, kGridCount> genes{};
};

// A table rather than a switch: translation looks up every symbol it reads.
constexpr std::array<std::uint8_t, 256> MakeArityTable() {
  std::array<std::uint8_t, 256> arities{};
  for (const char symbol : {'Q', 'F', 'T', 'E', 'L'})
    arities[static_cast<unsigned char>(symbol)] = 1;
  for (const char symbol : {'*', '/', '%', 'P', '+', '-'})
    arities[static_cast<unsigned char>(symbol)] = 2;
  return arities;
}

inline constexpr std::array<std::uint8_t, 256> kArities = MakeArityTable();

// How many arguments the function written as `symbol` takes; 0 for terminals
// and for characters outside the vocabulary.
inline int Arity(char symbol) { return kArities[static_cast<unsigned char>(symbol)]; }

// Takes every gene of the population for evaluation, and creates the value layer
// of the grids (pParseTreeNumerica), which evaluation releases. Evaluation reads
// each tree from its gene's symbols, so neither layer of the grids is filled.
genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols, TreeShapes& shapes);

}  // namespace gep::expression
