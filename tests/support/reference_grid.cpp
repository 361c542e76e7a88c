/*
 * Evaluates a population through parse-tree grids, one grid per gene. TranslateToParseTree reads
 * each gene breadth first into a symbol grid and a parallel value grid. EvaluateParseTrees then,
 * for each fitness case, writes the case's inputs into the terminal cells and folds each gene's
 * grid from the bottom row up through ApplyFunction, so that the gene's value ends in its root
 * cell. The parseTree and the value buffer from TranslateToParseTree are the ones
 * EvaluateParseTrees expects. A chromosome is marked non-viable at its first rejected function.
 */
#include "support/reference_grid.hpp"

#include <sleef.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <string>

#include "genome/symbol_set.hpp"

namespace gep::test_support::reference {

namespace {

// This is the int32 maximum: '%' accepts operands only within plus or minus this value, so the
// casts to std::int32_t stay in range and the lowest int32 value, whose remainder by -1 overflows,
// is excluded.
constexpr double kRemainderBound = 2147483647.0;

bool Overflows(double value, double overflowLimit) {
  return value == overflowLimit || std::isnan(value);
}

bool IsWholeNumber(double value) { return std::fmod(value, 1.0) == 0.0; }

// An infinite or NaN input makes fmod return NaN, which counts as no fractional part, so 'P' lets
// a negative base take an infinite exponent; IsWholeNumber rejects such inputs instead.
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

// The value of the `number`-th `?` (from 0, in reading order) of the gene
// that starts at `geneStart`: its constant at the index the domain names.
double ConstantLeaf(std::span<const char> symbols, std::span<const double> geneConstants,
                    const genome::RunParameters& params, std::size_t geneStart,
                    std::size_t number) {
  // The domain follows the gene's expressed part, and the n-th `?` reads domain position n mod
  // domainLength; with domainLength 3, the fifth `?` (number 4) uses position 1, and that symbol's
  // offset from ConstantIndexSymbol(0) picks the constant.
  const auto domainLength = static_cast<std::size_t>(params.domainLength);
  const char indexSymbol = symbols[geneStart + static_cast<std::size_t>(params.expressedLength()) +
                                   number % domainLength];
  const auto index = static_cast<std::size_t>(indexSymbol - genome::ConstantIndexSymbol(0));
  assert(index < geneConstants.size());
  return geneConstants[index];
}

// Reads gene `gene` of chromosome `chromosome` row by row into its grid.
void ReadGene(std::span<const char> symbols, std::span<const std::int32_t> codes,
              std::span<const double> constants, const GridLayout& layout,
              const genome::RunParameters& params, std::size_t chromosome, std::size_t gene,
              std::span<char> parseTree, std::span<double> values) {
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const auto constantCount = static_cast<std::size_t>(params.constantCount);
  const std::size_t geneIndex = chromosome * layout.geneCount + gene;
  const std::size_t geneStart = geneIndex * geneLength;
  const std::span<const double> geneConstants =
      constants.empty() ? constants : constants.subspan(geneIndex * constantCount, constantCount);
  std::size_t constantLeaves = 0;
  std::size_t position = geneStart;
  std::size_t rowSymbols = 1;
  // Row 0 is the root alone, and each next row holds as many symbols as this row's arities add up
  // to, read on from where the last row ended; for example, "+*a" followed by "bc" gives the rows
  // +, then * a, then b c, and the loop ends at a row whose arities sum to 0.
  for (std::size_t row = 0; rowSymbols > 0; ++row) {
    assert(row < layout.rows && rowSymbols <= layout.columns);
    std::size_t argumentCount = 0;
    for (std::size_t column = 0; column < rowSymbols; ++column, ++position) {
      const std::size_t cell = layout.CellIndex(chromosome, gene, row, column);
      parseTree[cell] = symbols[position];
      // A `?` cell gets its constant, counted in reading order across rows; every other cell holds
      // its code, which later gives way to an input for terminals and to a result for functions.
      values[cell] = symbols[position] == genome::kConstantSymbol && params.constantCount > 0
                         ? ConstantLeaf(symbols, geneConstants, params, geneStart, constantLeaves++)
                         : static_cast<double>(codes[position]);
      argumentCount += static_cast<std::size_t>(expression::Arity(symbols[position]));
    }
    rowSymbols = argumentCount;
  }
}

// One grid for the current case, row pairs from the bottom; false at a rejection.
// Parents that are terminals take no arguments and are stepped over.
bool EvaluateGrid(std::span<const char> parseTree, std::span<double> values,
                  const GridLayout& layout, const std::string& terminals, std::size_t chromosome,
                  std::size_t gene, double overflowLimit) {
  const auto isTerminal = [&](char symbol) {
    return terminals.find(symbol) != std::string::npos || symbol == genome::kConstantSymbol;
  };
  // Folding from the bottom gives every child its final value before its parent reads it; the
  // unsigned row stops after row 1.
  for (std::size_t row = layout.rows - 1; row >= 1; --row) {
    const auto cell = [&](std::size_t r, std::size_t column) {
      return layout.CellIndex(chromosome, gene, r, column);
    };
    std::size_t parent = 0;
    std::size_t child = 0;
    while (child < layout.columns && parseTree[cell(row, child)] != kEmptyCell) {
      while (parent < layout.columns && isTerminal(parseTree[cell(row - 1, parent)])) ++parent;
      if (parent >= layout.columns || parseTree[cell(row - 1, parent)] == kEmptyCell) break;
      const char function = parseTree[cell(row - 1, parent)];
      const int arity = expression::Arity(function);
      const double x = values[cell(row, child)];
      const double y = arity >= 2 ? values[cell(row, child + 1)] : 0.0;
      const double z = arity == 3 ? values[cell(row, child + 2)] : 0.0;
      // The result overwrites the parent's value cell, which the next row up then reads as an
      // argument.
      if (!ApplyFunction(function, x, y, z, overflowLimit, values[cell(row - 1, parent)])) {
        return false;
      }
      ++parent;
      child += static_cast<std::size_t>(arity == 0 ? 1 : arity);
    }
  }
  return true;
}

}  // namespace

bool ApplyFunction(char symbol, double x, double y, double z, double overflowLimit,
                   double& result) {
  // The logical functions: a value is true from 0.5 up.
  const bool p = x >= 0.5;
  const bool q = y >= 0.5;
  // NaN is false for p and q; 'B' and 'Z' pick y or z by x, and one-argument functions receive 0.0
  // for y and z.
  switch (symbol) {
    case '&': result = p && q ? 1.0 : 0.0; return true;
    case '|': result = p || q ? 1.0 : 0.0; return true;
    case '!': result = p ? 0.0 : 1.0; return true;
    case 'Y': result = p != q ? 1.0 : 0.0; return true;
    case 'D': result = p && q ? 0.0 : 1.0; return true;
    case 'W': result = p || q ? 0.0 : 1.0; return true;
    case 'B': result = p ? y : z; return true;
    case 'Z': result = p ? z : y; return true;
    // The cases Q, F, T, L, '%' and the logical ones write their result without comparing it to
    // the overflow limit; Q and L first reject inputs outside their domain, and -0.0 passes Q.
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
    // A C++ remainder truncates toward zero, so -7 % 3 gives -1 and 7 % -3 gives 1.
    case '%':
      if (!FitsRemainderRange(x) || !FitsRemainderRange(y) || y == 0.0) return false;
      result = static_cast<double>(static_cast<std::int32_t>(x) % static_cast<std::int32_t>(y));
      return true;
    // A NaN base counts as both zero and negative, and a NaN exponent as negative; for example,
    // pow(-8, 0.5) is rejected while pow(-8, 3) gives -512.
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
    // These are SLEEF's scalar pure-C routines with a 1.0-ULP error bound.
    case 'S': return Checked(Sleef_sind1_u10purec(x), overflowLimit, result);
    case 'C': return Checked(Sleef_cosd1_u10purec(x), overflowLimit, result);
    case 'N': return Checked(Sleef_tand1_u10purec(x), overflowLimit, result);
    case 'H': return Checked(Sleef_tanhd1_u10purec(x), overflowLimit, result);
    case 'A': return Checked(std::fabs(x), overflowLimit, result);
    case 'R': return Checked(x * x, overflowLimit, result);
    case 'K': return Checked(x * x * x, overflowLimit, result);
    case 'U': return Checked(Sleef_cbrtd1_u10purec(x), overflowLimit, result);
    case 'I':
      if (x == 0.0 || std::isnan(x)) return false;
      return Checked(1.0 / x, overflowLimit, result);
    case '~': return Checked(-x, overflowLimit, result);
    // NaN is rejected because the comparison alone would return x whenever either argument is NaN.
    case 'M':
      if (std::isnan(x) || std::isnan(y)) return false;
      return Checked(y < x ? y : x, overflowLimit, result);
    case 'X':
      if (std::isnan(x) || std::isnan(y)) return false;
      return Checked(y > x ? y : x, overflowLimit, result);
    // This is the logistic function 1 / (1 + e^-x), so x = 0 gives 0.5.
    case 'G': return Checked(1.0 / (1.0 + Sleef_expd1_u10purec(-x)), overflowLimit, result);
    default: return false;
  }
}

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree,
                                            const genome::RunParameters& params,
                                            std::span<const double> constants) {
  const GridLayout layout = MakeGridLayout(params);
  const std::size_t cells = expression::ParseTreeCellCount(params);
  assert(parseTree.size() == cells);
  auto values = genome::CreateBuffer<double>(allocation, cells, "pParseTreeNumerica");
  // Every cell starts empty, because EvaluateGrid and EvaluateParseTrees find the end of each row
  // and gene at the first empty cell; cells that no gene reaches keep the value 0.0.
  std::ranges::fill(parseTree, kEmptyCell);
  std::ranges::fill(values.span(), 0.0);
  for (std::size_t chromosome = 0; chromosome < static_cast<std::size_t>(params.populationSize);
       ++chromosome) {
    for (std::size_t gene = 0; gene < layout.geneCount; ++gene) {
      ReadGene(symbols, codes, constants, layout, params, chromosome, gene, parseTree,
               values.span());
    }
  }
  return values;
}

expression::Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                                          std::span<const char> parseTree,
                                          genome::Buffer<double> parseTreeValues,
                                          const genome::CaseTable& cases,
                                          const genome::RunParameters& params,
                                          double overflowLimit) {
  const GridLayout layout = MakeGridLayout(params);
  const auto chromosomes = static_cast<std::size_t>(params.populationSize);
  const auto caseCount = static_cast<std::size_t>(cases.caseCount());
  expression::Evaluation evaluation{
      genome::CreateBuffer<double>(allocation, chromosomes * layout.geneCount * caseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, chromosomes, "pResultadosSimbolicos"),
      layout.geneCount, caseCount};
  std::ranges::fill(evaluation.marks.span(), expression::kViable);
  for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
    // Only gene 0's root is checked; if it is empty, the chromosome is non-viable before any case
    // is evaluated.
    if (parseTree[layout.CellIndex(chromosome, 0, 0, 0)] == kEmptyCell)
      evaluation.marks[chromosome] = expression::kNonViable;
  }
  for (std::size_t fitnessCase = 0; fitnessCase < caseCount; ++fitnessCase) {
    // Each case writes its inputs into every terminal cell of the whole grid, overwriting the
    // values of the previous case.
    for (std::size_t cell = 0; cell < parseTree.size(); ++cell) {
      const std::size_t terminal = cases.terminals.find(parseTree[cell]);
      if (terminal != std::string::npos) {
        parseTreeValues[cell] =
            cases.Input(static_cast<int>(terminal), static_cast<int>(fitnessCase));
      }
    }
    for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
      for (std::size_t gene = 0; gene < layout.geneCount; ++gene) {
        // A chromosome rejected in any case is skipped for its remaining genes and for every later
        // case, so its gene values from that point on are never written.
        if (evaluation.marks[chromosome] != expression::kViable) break;
        if (!EvaluateGrid(parseTree, parseTreeValues.span(), layout, cases.terminals, chromosome,
                          gene, overflowLimit)) {
          evaluation.marks[chromosome] = expression::kNonViable;
          break;
        }
        evaluation.geneValues[evaluation.GeneValueIndex(chromosome, gene, fitnessCase)] =
            parseTreeValues[layout.CellIndex(chromosome, gene, 0, 0)];
      }
    }
  }
  return evaluation;
}

}  // namespace gep::test_support::reference
