#pragma once

// The expression grids translated and evaluated exactly as first written: every
// cell of both layers cleared and filled, every case evaluated grid by grid,
// bottom row first, with a parent and a child cursor. Tests and the fuzz target
// hold the planned evaluation of src/expression to it, bit for bit, for any
// grid size, case count and set of terminals.

#include <cstddef>
#include <cstdint>
#include <span>

#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"

namespace gep::test_support::reference {

// What a cell holds when no symbol was written to it.
inline constexpr char kEmptyCell = '#';

// One gene's tree laid out as h + 1 rows of tail-length cells, row by row (7
// rows of 7 by default); row 0 holds the root and each later row the arguments
// of the functions in the row above.
struct GridLayout {
  std::size_t geneCount = 0;
  std::size_t rows = 0;
  std::size_t columns = 0;

  std::size_t cellsPerGrid() const { return rows * columns; }
  // Where cell (row, column) of gene `gene` of chromosome `chromosome` lies in
  // the flat symbol and value layers.
  std::size_t CellIndex(std::size_t chromosome, std::size_t gene, std::size_t row,
                        std::size_t column) const {
    return ((chromosome * geneCount + gene) * rows + row) * columns + column;
  }
};

// The grid of every gene of the run's chromosomes.
inline GridLayout MakeGridLayout(const genome::RunParameters& params) {
  return GridLayout{static_cast<std::size_t>(params.geneCount),
                    static_cast<std::size_t>(params.headLength) + 1,
                    static_cast<std::size_t>(params.tailLength)};
}

// Applies the function written as `symbol` to x (and y for two arguments, y
// and z for three). Returns false when the function rejects its arguments or
// its result.
bool ApplyFunction(char symbol, double x, double y, double z, double overflowLimit, double& result);

// The same for a function of one or two arguments.
inline bool ApplyFunction(char symbol, double x, double y, double overflowLimit, double& result) {
  return ApplyFunction(symbol, x, y, 0.0, overflowLimit, result);
}

// Reads every gene in level order into its grid: the symbols into `parseTree`
// (ParseTreeCellCount(params) cells), and the codes, as doubles, into the
// value layer that it creates and returns; a `?` cell takes instead the
// gene's constant (of `constants`, params.constantCount a gene) that the next
// position of its domain names, the domain read again from its start when it
// runs out.
genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree,
                                            const genome::RunParameters& params,
                                            std::span<const double> constants = {});

// Evaluates every grid for case 0, then case 1 and so on; a cell holding one
// of the cases' terminals takes its value at the case, a `?` keeps its constant. The first rejected
// function marks its chromosome 'E' and ends its evaluation for the generation.
expression::Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                                          std::span<const char> parseTree,
                                          genome::Buffer<double> parseTreeValues,
                                          const genome::CaseTable& cases,
                                          const genome::RunParameters& params,
                                          double overflowLimit);

}  // namespace gep::test_support::reference
