#include "expression/evaluate.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace gep::expression {

namespace {

constexpr double kRemainderBound = 2147483647.0;

// A result equal to the limit (+infinity) or unordered with it (NaN) is rejected;
// negative infinity passes.
bool Overflows(double value, double overflowLimit) {
  return value == overflowLimit || std::isnan(value);
}

bool IsWholeNumber(double value) { return std::fmod(value, 1.0) == 0.0; }

// A NaN or infinite exponent never counts as fractional.
bool HasFractionalPart(double value) {
  const double fraction = std::fmod(value, 1.0);
  return fraction != 0.0 && !std::isnan(fraction);
}

bool FitsRemainderRange(double value) {
  return IsWholeNumber(value) && value >= -kRemainderBound && value <= kRemainderBound;
}

bool Remainder(double x, double y, double& result) {
  if (!FitsRemainderRange(x) || !FitsRemainderRange(y) || y == 0.0) return false;
  result = static_cast<double>(static_cast<std::int32_t>(x) % static_cast<std::int32_t>(y));
  return true;
}

// A NaN base counts both as zero and as negative, a NaN exponent as negative.
bool Power(double x, double y, double overflowLimit, double& result) {
  const bool baseZero = x == 0.0 || std::isnan(x);
  const bool baseNegative = x < 0.0 || std::isnan(x);
  const bool exponentNegative = y < 0.0 || std::isnan(y);
  if (baseZero && exponentNegative) return false;
  if (baseNegative && HasFractionalPart(y)) return false;
  result = std::pow(x, y);
  return !Overflows(result, overflowLimit);
}

bool Checked(double value, double overflowLimit, double& result) {
  result = value;
  return !Overflows(value, overflowLimit);
}

}  // namespace

bool ApplyFunction(char symbol, double x, double y, double overflowLimit, double& result) {
  switch (symbol) {
    case '+': return Checked(x + y, overflowLimit, result);
    case '-': return Checked(x - y, overflowLimit, result);
    case '*': return Checked(x * y, overflowLimit, result);
    case '/':
      if (y == 0.0 || std::isnan(y)) return false;
      return Checked(x / y, overflowLimit, result);
    case 'Q':
      if (x < 0.0 || std::isnan(x)) return false;
      result = std::sqrt(x);
      return true;
    case 'L':
      if (x <= 0.0 || std::isnan(x)) return false;
      result = std::log(x);
      return true;
    case 'F': result = std::floor(x); return true;
    case 'T': result = std::ceil(x); return true;
    case 'E': return Checked(std::exp(x), overflowLimit, result);
    case '%': return Remainder(x, y, result);
    case 'P': return Power(x, y, overflowLimit, result);
    default: return false;
  }
}

namespace {

// Parent functions of a row take, left to right, the next one or two cells of
// the row below; terminal parents are stepped over. Returns false at the first
// rejection.
bool EvaluateGrid(std::span<const char> symbols, std::span<double> values,
                  std::span<const std::uint8_t, kGridRows> rowLengths, std::size_t rowCount,
                  double overflowLimit) {
  if (rowCount == 0) return true;  // no root: the gene keeps the value 0.0
  for (std::size_t row = rowCount - 1; row >= 1; --row) {
    const std::size_t parentRow = (row - 1) * kGridColumns;
    const std::size_t childRow = row * kGridColumns;
    const std::size_t parentCount = rowLengths[row - 1];
    std::size_t parent = 0;
    for (std::size_t child = 0; child < rowLengths[row];) {
      while (parent < parentCount && symbols[parentRow + parent] == 'a') ++parent;
      if (parent == parentCount) break;
      const char function = symbols[parentRow + parent];
      const int arity = Arity(function);
      const double x = values[childRow + child];
      const double y = arity == 2 ? values[childRow + child + 1] : 0.0;
      if (!ApplyFunction(function, x, y, overflowLimit, values[parentRow + parent])) return false;
      ++parent;
      child += static_cast<std::size_t>(arity);
    }
  }
  return true;
}

void FillTerminals(std::span<const char> parseTree, std::span<double> values,
                   const TreeShapes& shapes, std::size_t grid, double a) {
  const std::size_t first = grid * kGridCells;
  for (std::size_t row = 0; row < shapes.rowCounts[grid]; ++row) {
    const std::size_t rowStart = first + row * kGridColumns;
    for (std::size_t column = 0; column < shapes.rowLengths[grid][row]; ++column) {
      if (parseTree[rowStart + column] == 'a') values[rowStart + column] = a;
    }
  }
}

// A chromosome whose first grid has no root is never evaluated.
void MarkRootlessChromosomes(std::span<const char> parseTree, std::span<char> marks) {
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    if (parseTree[CellIndex(chromosome, 0, 0, 0)] == kEmptyCell) marks[chromosome] = kNonViable;
  }
}

struct Grids {
  std::span<const char> symbols;
  std::span<double> values;
  const TreeShapes& shapes;
};

// Evaluates the three genes of one chromosome at one case; false at a rejection.
bool EvaluateChromosome(const Grids& grids, std::size_t chromosome, std::size_t fitnessCase,
                        double overflowLimit, std::span<double> geneValues) {
  for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
    const std::size_t grid = chromosome * genome::kGeneCount + gene;
    const std::size_t first = grid * kGridCells;
    if (!EvaluateGrid(grids.symbols.subspan(first, kGridCells),
                      grids.values.subspan(first, kGridCells), grids.shapes.rowLengths[grid],
                      grids.shapes.rowCounts[grid], overflowLimit)) {
      return false;
    }
    geneValues[GeneValueIndex(chromosome, gene, fitnessCase)] = grids.values[first];
  }
  return true;
}

}  // namespace

Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              std::span<const char> parseTree,
                              genome::Buffer<double> parseTreeValues, const TreeShapes& shapes,
                              const genome::FitnessCases& fitnessCases, double overflowLimit) {
  constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
  Evaluation evaluation{
      genome::CreateBuffer<double>(allocation, kChromosomes * genome::kGeneCount *
                                                   genome::kFitnessCaseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, kChromosomes, "pResultadosSimbolicos")};
  std::ranges::fill(evaluation.marks.span(), kViable);
  MarkRootlessChromosomes(parseTree, evaluation.marks.span());
  const Grids grids{parseTree, parseTreeValues.span(), shapes};
  for (std::size_t fitnessCase = 0; fitnessCase < fitnessCases.size(); ++fitnessCase) {
    for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
      if (evaluation.marks[chromosome] != kViable) continue;
      for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
        FillTerminals(parseTree, grids.values, shapes, chromosome * genome::kGeneCount + gene,
                      fitnessCases[fitnessCase].a);
      }
      if (!EvaluateChromosome(grids, chromosome, fitnessCase, overflowLimit,
                              evaluation.geneValues.span())) {
        evaluation.marks[chromosome] = kNonViable;
      }
    }
  }
  return evaluation;
}

}  // namespace gep::expression
