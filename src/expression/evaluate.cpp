#include "expression/evaluate.hpp"

#include <algorithm>
#include <array>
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

// The run's four functions come first so that the common path stays short.
inline bool Apply(char symbol, double x, double y, double overflowLimit, double& result) {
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
    case 'E':
      // e to an infinite power, of either sign, is taken as NaN and rejected.
      if (std::isinf(x)) return false;
      return Checked(std::exp(x), overflowLimit, result);
    case '%': return Remainder(x, y, result);
    case 'P': return Power(x, y, overflowLimit, result);
    default: return false;
  }
}

// Applies the grid's functions in plan order; false at the first rejection.
bool EvaluateGrid(const GridPlan& plan, std::span<double> values, double overflowLimit) {
  for (std::size_t index = 0; index < plan.stepCount; ++index) {
    const GridStep& step = plan.steps[index];
    const double x = values[step.firstChild];
    const double y = step.arity == 2 ? values[step.firstChild + 1U] : 0.0;
    if (!Apply(step.function, x, y, overflowLimit, values[step.parent])) return false;
  }
  return true;
}

void FillTerminals(const GridPlan& plan, std::span<double> values, double a) {
  for (std::size_t index = 0; index < plan.terminalCount; ++index)
    values[plan.terminalCells[index]] = a;
}

// A chromosome whose first grid has no root is never evaluated.
void MarkRootlessChromosomes(std::span<const char> parseTree, std::span<char> marks) {
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    if (parseTree[CellIndex(chromosome, 0, 0, 0)] == kEmptyCell) marks[chromosome] = kNonViable;
  }
}

enum class GeneOutcome : std::uint8_t { kNotEvaluated, kEvaluated, kRejected };

struct EvaluationState {
  std::span<double> values;
  const TreeShapes& shapes;
  const genome::FitnessCases& fitnessCases;
  double overflowLimit;
  std::span<double> geneValues;
  std::array<GeneOutcome, kGridCount> outcomes{};
};

// Evaluates one grid at every case; false at the first rejection. The value
// of a gene at a case depends only on its tree and on a, so visiting one gene
// at all ten cases gives the same values and rejects the same chromosomes as
// visiting case by case, and keeps one tree's functions in a row. Every cell
// read has been written earlier for the same case, by the terminal fill or by
// its function, so nothing is cleared between cases.
bool EvaluateGeneAtEveryCase(EvaluationState& state, std::size_t grid) {
  const GridPlan& plan = state.shapes.plans[grid];
  const auto values = state.values.subspan(grid * kGridCells, kGridCells);
  const std::size_t chromosome = grid / genome::kGeneCount;
  const std::size_t gene = grid % genome::kGeneCount;
  for (std::size_t fitnessCase = 0; fitnessCase < state.fitnessCases.size(); ++fitnessCase) {
    FillTerminals(plan, values, state.fitnessCases[fitnessCase].a);
    if (!EvaluateGrid(plan, values, state.overflowLimit)) return false;
    state.geneValues[GeneValueIndex(chromosome, gene, fitnessCase)] = values[0];
  }
  return true;
}

// The ten values of the gene whose grid is `grid`.
std::span<double> ValuesOfGene(const EvaluationState& state, std::size_t grid) {
  return state.geneValues.subspan(grid * genome::kFitnessCaseCount, genome::kFitnessCaseCount);
}

// Evaluates the genes of one chromosome in order; false at the first rejection.
bool EvaluateChromosome(EvaluationState& state, std::size_t chromosome) {
  for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
    const std::size_t grid = chromosome * genome::kGeneCount + gene;
    const std::size_t sameTree = state.shapes.firstSameTree[grid];
    GeneOutcome& outcome = state.outcomes[grid];
    if (state.outcomes[sameTree] == GeneOutcome::kEvaluated) {
      // An earlier gene with the same tree has the same values and the same fate.
      std::ranges::copy(ValuesOfGene(state, sameTree), ValuesOfGene(state, grid).begin());
      outcome = GeneOutcome::kEvaluated;
    } else if (state.outcomes[sameTree] == GeneOutcome::kRejected) {
      outcome = GeneOutcome::kRejected;
    } else {
      outcome =
          EvaluateGeneAtEveryCase(state, grid) ? GeneOutcome::kEvaluated : GeneOutcome::kRejected;
    }
    if (outcome == GeneOutcome::kRejected) return false;
  }
  return true;
}

}  // namespace

bool ApplyFunction(char symbol, double x, double y, double overflowLimit, double& result) {
  return Apply(symbol, x, y, overflowLimit, result);
}

Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation, std::span<const char> parseTree,
                              genome::Buffer<double> parseTreeValues, const TreeShapes& shapes,
                              const genome::FitnessCases& fitnessCases, double overflowLimit) {
  constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
  Evaluation evaluation{
      genome::CreateBuffer<double>(allocation,
                                   kChromosomes * genome::kGeneCount * genome::kFitnessCaseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, kChromosomes, "pResultadosSimbolicos")};
  std::ranges::fill(evaluation.marks.span(), kViable);
  MarkRootlessChromosomes(parseTree, evaluation.marks.span());
  EvaluationState state{parseTreeValues.span(), shapes, fitnessCases, overflowLimit,
                        evaluation.geneValues.span()};
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    if (evaluation.marks[chromosome] != kViable) continue;
    if (!EvaluateChromosome(state, chromosome)) evaluation.marks[chromosome] = kNonViable;
  }
  return evaluation;
}

}  // namespace gep::expression
