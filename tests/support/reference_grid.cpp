#include "support/reference_grid.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace gep::reference {

namespace {

using expression::CellIndex;
using expression::kEmptyCell;
using expression::kGridColumns;
using expression::kGridRows;

constexpr double kRemainderBound = 2147483647.0;
constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
constexpr auto kGenes = static_cast<std::size_t>(genome::kGeneCount);

bool Overflows(double value, double overflowLimit) {
  return value == overflowLimit || std::isnan(value);
}

bool IsWholeNumber(double value) { return std::fmod(value, 1.0) == 0.0; }

bool HasFractionalPart(double value) {
  const double fraction = std::fmod(value, 1.0);
  return fraction != 0.0 && !std::isnan(fraction);
}

bool FitsRemainderRange(double value) {
  return IsWholeNumber(value) && value >= -kRemainderBound && value <= kRemainderBound;
}

bool Checked(double value, double overflowLimit, double& result) {
  result = value;
  return !Overflows(value, overflowLimit);
}

// Reads gene `gene` of chromosome `chromosome` row by row into its grid.
void ReadGene(std::span<const char> symbols, std::span<const std::int32_t> codes,
              std::size_t chromosome, std::size_t gene, std::span<char> parseTree,
              std::span<double> values) {
  std::size_t position = chromosome * genome::kRowLength + gene * genome::kGeneLength;
  std::size_t rowSymbols = 1;
  for (std::size_t row = 0; rowSymbols > 0; ++row) {
    assert(row < kGridRows && rowSymbols <= kGridColumns);
    std::size_t argumentCount = 0;
    for (std::size_t column = 0; column < rowSymbols; ++column, ++position) {
      const std::size_t cell = CellIndex(chromosome, gene, row, column);
      parseTree[cell] = symbols[position];
      values[cell] = static_cast<double>(codes[position]);
      argumentCount += static_cast<std::size_t>(expression::Arity(symbols[position]));
    }
    rowSymbols = argumentCount;
  }
}

// One grid for the current case, row pairs from the bottom; false at a rejection.
bool EvaluateGrid(std::span<const char> parseTree, std::span<double> values, std::size_t chromosome,
                  std::size_t gene, double overflowLimit) {
  for (std::size_t row = kGridRows - 1; row >= 1; --row) {
    const auto cell = [&](std::size_t r, std::size_t column) {
      return CellIndex(chromosome, gene, r, column);
    };
    std::size_t parent = 0;
    std::size_t child = 0;
    while (child < kGridColumns && parseTree[cell(row, child)] != kEmptyCell) {
      while (parent < kGridColumns && parseTree[cell(row - 1, parent)] == 'a') ++parent;
      if (parent >= kGridColumns || parseTree[cell(row - 1, parent)] == kEmptyCell) break;
      const char function = parseTree[cell(row - 1, parent)];
      const int arity = expression::Arity(function);
      const double x = values[cell(row, child)];
      const double y = arity == 2 ? values[cell(row, child + 1)] : 0.0;
      if (!ApplyFunction(function, x, y, overflowLimit, values[cell(row - 1, parent)])) {
        return false;
      }
      ++parent;
      child += static_cast<std::size_t>(arity == 0 ? 1 : arity);
    }
  }
  return true;
}

}  // namespace

bool ApplyFunction(char symbol, double x, double y, double overflowLimit, double& result) {
  switch (symbol) {
    case 'Q':
      if (x < 0.0 || std::isnan(x)) return false;
      result = std::sqrt(x);
      return true;
    case 'F': result = std::floor(x); return true;
    case 'T': result = std::ceil(x); return true;
    case 'E':
      if (std::isinf(x)) return false;
      return Checked(std::exp(x), overflowLimit, result);
    case 'L':
      if (x <= 0.0 || std::isnan(x)) return false;
      result = std::log(x);
      return true;
    case '*': return Checked(x * y, overflowLimit, result);
    case '/':
      if (y == 0.0 || std::isnan(y)) return false;
      return Checked(x / y, overflowLimit, result);
    case '%':
      if (!FitsRemainderRange(x) || !FitsRemainderRange(y) || y == 0.0) return false;
      result = static_cast<double>(static_cast<std::int32_t>(x) % static_cast<std::int32_t>(y));
      return true;
    case 'P': {
      const bool baseZero = x == 0.0 || std::isnan(x);
      const bool baseNegative = x < 0.0 || std::isnan(x);
      const bool exponentNegative = y < 0.0 || std::isnan(y);
      if (baseZero && exponentNegative) return false;
      if (baseNegative && HasFractionalPart(y)) return false;
      return Checked(std::pow(x, y), overflowLimit, result);
    }
    case '+': return Checked(x + y, overflowLimit, result);
    case '-': return Checked(x - y, overflowLimit, result);
    default: return false;
  }
}

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree) {
  auto values =
      genome::CreateBuffer<double>(allocation, expression::kParseTreeCells, "pParseTreeNumerica");
  std::ranges::fill(parseTree, kEmptyCell);
  std::ranges::fill(values.span(), 0.0);
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    for (std::size_t gene = 0; gene < kGenes; ++gene) {
      ReadGene(symbols, codes, chromosome, gene, parseTree, values.span());
    }
  }
  return values;
}

expression::Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                                          std::span<const char> parseTree,
                                          genome::Buffer<double> parseTreeValues,
                                          const genome::FitnessCases& fitnessCases,
                                          double overflowLimit) {
  expression::Evaluation evaluation{
      genome::CreateBuffer<double>(allocation, kChromosomes * kGenes * expression::kCaseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, kChromosomes, "pResultadosSimbolicos")};
  std::ranges::fill(evaluation.marks.span(), expression::kViable);
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    if (parseTree[CellIndex(chromosome, 0, 0, 0)] == kEmptyCell)
      evaluation.marks[chromosome] = expression::kNonViable;
  }
  for (std::size_t fitnessCase = 0; fitnessCase < expression::kCaseCount; ++fitnessCase) {
    for (std::size_t cell = 0; cell < expression::kParseTreeCells; ++cell) {
      if (parseTree[cell] == 'a') parseTreeValues[cell] = fitnessCases[fitnessCase].a;
    }
    for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
      for (std::size_t gene = 0; gene < kGenes; ++gene) {
        if (evaluation.marks[chromosome] != expression::kViable) break;
        if (!EvaluateGrid(parseTree, parseTreeValues.span(), chromosome, gene, overflowLimit)) {
          evaluation.marks[chromosome] = expression::kNonViable;
          break;
        }
        evaluation.geneValues[expression::GeneValueIndex(chromosome, gene, fitnessCase)] =
            parseTreeValues[CellIndex(chromosome, gene, 0, 0)];
      }
    }
  }
  return evaluation;
}

}  // namespace gep::reference
