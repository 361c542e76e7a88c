#include "selection/fitness.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "expression/case_lanes.hpp"
#include "selection/measures.hpp"

namespace gep::selection {

namespace {

using namespace expression::lanes;

constexpr auto kProgramGeneCount = static_cast<std::size_t>(genome::kGeneCount);

// The sums and distances of every case are worked two cases at a time, with
// the same IEEE operations per case as one case at a time, so every sum and
// distance is the same to the bit.

// Addition keeps its literal rule: the genes are added in order from zero,
// ((0 + gene 0) + gene 1) + gene 2, and every partial sum is checked (zero
// plus a gene turns -0 into +0, and checks a gene that is a terminal alone).
// Each pair of cases is summed over all the genes in one register before it is
// stored. Returns false when a sum reaches +infinity or NaN.
template <typename Cases, typename Genes>
bool AddGenes(const expression::Evaluation& evaluation, std::size_t chromosome,
              double overflowLimit, double* linkedOutputs, Cases cases, Genes geneCount) {
  const double* const genes =
      evaluation.geneValues.data() + evaluation.GeneValueIndex(chromosome, 0, 0);
  const std::size_t caseCount = cases.size();
  return !AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    Vector sum = Splat<Vector>(0.0);
    MaskOf<Vector> failed{};
    for (std::size_t gene = 0; gene < geneCount; ++gene) {
      sum += Load<Vector>(genes + gene * caseCount + k);
      failed |= Overflows(sum, overflowLimit);
    }
    Store(linkedOutputs + k, sum);
    return failed;
  });
}

// Any other function folds the genes, f(f(gene 0, gene 1), gene 2), each step
// with the function's own domain and overflow rules.
bool FoldGenes(char linkingFunction, const expression::Evaluation& evaluation,
               std::size_t chromosome, double overflowLimit, std::span<double> linkedOutputs) {
  const std::size_t caseCount = evaluation.caseCount;
  const auto gene = [&](std::size_t index) {
    return std::span<const double>(
        evaluation.geneValues.data() + evaluation.GeneValueIndex(chromosome, index, 0), caseCount);
  };
  std::ranges::copy(gene(0), linkedOutputs.begin());
  for (std::size_t index = 1; index < evaluation.geneCount; ++index) {
    if (!expression::ApplyAtEveryCase(linkingFunction, linkedOutputs, gene(index), overflowLimit,
                                      linkedOutputs)) {
      return false;
    }
  }
  return true;
}

template <typename Cases, typename Genes>
void LinkPopulation(const expression::Evaluation& evaluation, char linkingFunction,
                    double overflowLimit, std::span<double> linkedOutputs, std::span<char> marks,
                    Cases cases, Genes geneCount) {
  const std::size_t caseCount = cases.size();
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    const std::span<double> outputs = linkedOutputs.subspan(chromosome * caseCount, caseCount);
    const bool linked =
        linkingFunction == '+'
            ? AddGenes(evaluation, chromosome, overflowLimit, outputs.data(), cases, geneCount)
            : FoldGenes(linkingFunction, evaluation, chromosome, overflowLimit, outputs);
    if (!linked) marks[chromosome] = expression::kNonViable;
  }
}

// Adds the contributions of the cases to `fitness`, the sum so far.
template <typename Cases>
double Score(double fitness, const double* linkedOutputs, const double* targets,
             double selectionRange, double precision, Cases cases) {
  AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    const Vector range = Splat<Vector>(selectionRange);
    const Vector zero = Splat<Vector>(0.0);
    Vector distance = Load<Vector>(targets + k) - Load<Vector>(linkedOutputs + k);
    distance = distance < zero ? -distance : distance;
    // "Not above" the precision, so an unordered distance is a hit.
    distance = distance > range ? range : (distance > Splat<Vector>(precision) ? distance : zero);
    const Vector contribution = range - distance;
    // The contributions are added in case order, as one case at a time would.
    for (std::size_t lane = 0; lane < LaneCount<Vector>(); ++lane) fitness += contribution[lane];
    return MaskOf<Vector>{};
  });
  return fitness;
}

// Sets a chromosome's fitness and keeps the best (ties go to the higher index).
void RecordFitness(std::size_t chromosome, double fitness, FitnessResult& result) {
  result.fitnesses[chromosome] = fitness;
  if (fitness >= result.bestFitness) {
    result.bestFitness = fitness;
    result.bestIndex = static_cast<int>(chromosome);
  }
}

// Adds each viable chromosome's contributions at the block's cases to its sum
// so far, kept in result.fitnesses after the first block. The last block
// records every fitness, 0 for the non-viable, so that a single block is one
// pass as it always was.
template <typename Cases>
void ScoreBlock(std::span<const double> linkedOutputs, std::span<const char> marks,
                const double* targets, const genome::RunParameters& params, bool firstBlock,
                bool lastBlock, FitnessResult& result, Cases cases) {
  const std::size_t rows = cases.size();
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    if (marks[chromosome] != expression::kViable) {
      if (lastBlock) RecordFitness(chromosome, 0.0, result);
      continue;
    }
    const double sum = Score(firstBlock ? 0.0 : result.fitnesses[chromosome],
                             linkedOutputs.data() + chromosome * rows, targets,
                             params.selectionRange, params.precision, cases);
    if (lastBlock) {
      RecordFitness(chromosome, sum, result);
    } else {
      result.fitnesses[chromosome] = sum;
    }
  }
}

// Any measure but the absolute: one chromosome at a time, case by case.
void ScoreBlockByMeasure(const BlockScoring& scoring, std::span<const double> linkedOutputs,
                         std::span<const char> marks, std::size_t firstCase,
                         std::span<MeasureSums> sums) {
  const std::size_t rows = linkedOutputs.size() / marks.size();
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    scoring.Add(linkedOutputs.subspan(chromosome * rows, rows), firstCase, sums[chromosome]);
  }
}

// The fitness of every chromosome by a measure once every block is scored, 0
// for the non-viable.
void FinishByMeasure(const BlockScoring& scoring, std::span<const MeasureSums> sums,
                     std::span<const char> marks, FitnessResult& result) {
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    RecordFitness(
        chromosome,
        marks[chromosome] == expression::kViable ? scoring.Fitness(sums[chromosome]) : 0.0, result);
  }
  const auto best = static_cast<std::size_t>(result.bestIndex);
  result.bestSolved = marks[best] == expression::kViable && scoring.Solves(sums[best]);
}

// The average is the sum times the reciprocal of the population size, not a
// quotient by it: the two differ in the last bit for some sums (for 30, the
// product is with the double nearest 1/30).
void ComputeAverageAndViability(genome::AllocationPolicy& allocation, std::size_t populationSize,
                                FitnessResult& result) {
  double sum = 0.0;
  for (const double fitness : result.fitnesses.span()) sum += fitness;
  result.averageFitness = sum * (1.0 / static_cast<double>(populationSize));
  result.viability = genome::CreateBuffer<double>(allocation, populationSize, "pViability");
  std::ranges::fill(result.viability.span(), 0.0);
  // With an average of 0 the generation ends at the gate and nobody reads these.
  if (result.averageFitness <= 0.0) return;
  result.viabilitySum = 0.0;
  for (std::size_t chromosome = 0; chromosome < populationSize; ++chromosome) {
    result.viability[chromosome] = result.fitnesses[chromosome] / result.averageFitness;
    result.viabilitySum += result.viability[chromosome];
  }
}

}  // namespace

namespace detail {

double ScoreChromosome(std::span<const double> linkedOutputs, std::span<const double> targets,
                       double selectionRange, double precision) {
  return Score(0.0, linkedOutputs.data(), targets.data(), selectionRange, precision,
               AnyCases{targets.size()});
}

}  // namespace detail

namespace {

// Links and scores one block of the evaluation: its rows of `linkedOutputs`,
// the running sums in `result.fitnesses` (absolute) or `sums` (any other measure).
void LinkAndScoreBlock(expression::Evaluation& evaluation, const genome::CaseTable& cases,
                       const genome::RunParameters& params, double overflowLimit,
                       const BlockScoring* scoring, std::span<MeasureSums> sums,
                       genome::Buffer<double>& linkedOutputs, FitnessResult& result) {
  const std::size_t rows = evaluation.caseCount;
  const std::span<double> outputs = linkedOutputs.span().first(evaluation.marks.size() * rows);
  // The program's ten cases take kernels compiled for that count.
  const auto withCases = [&](auto step) {
    if (rows == kProgramCaseCount) {
      step(ProgramCases{});
    } else {
      step(AnyCases{rows});
    }
  };
  // Linking writes every output that scoring reads, so the buffer is not cleared.
  // So do its three genes when they are linked by addition.
  withCases([&](auto count) {
    const auto link = [&](auto geneCount) {
      LinkPopulation(evaluation, params.linkingFunction, overflowLimit, outputs,
                     evaluation.marks.span(), count, geneCount);
    };
    if (evaluation.geneCount == kProgramGeneCount) {
      link(std::integral_constant<std::size_t, kProgramGeneCount>{});
    } else {
      link(evaluation.geneCount);
    }
  });
  const bool lastBlock = !expression::HasNextBlock(evaluation);
  if (lastBlock) evaluation.geneValues = {};
  if (scoring == nullptr) {
    withCases([&](auto count) {
      ScoreBlock(outputs, evaluation.marks.span(), cases.targets.data() + evaluation.firstCase,
                 params, evaluation.firstCase == 0, lastBlock, result, count);
    });
  } else {
    ScoreBlockByMeasure(*scoring, outputs, evaluation.marks.span(), evaluation.firstCase, sums);
  }
}

}  // namespace

// Every sum runs over the cases in order, one block after another, so the
// fitness is the same to the bit whatever the blocks.
FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation, const genome::CaseTable& cases,
                             const genome::RunParameters& params, double overflowLimit) {
  const auto populationSize = static_cast<std::size_t>(params.populationSize);
  FitnessResult result;
  result.fitnesses = genome::CreateBuffer<double>(allocation, populationSize, "pArrayFitnesses");
  auto linkedOutputs = genome::CreateBuffer<double>(
      allocation, populationSize * evaluation.caseCount, "pResultadosMultigene");
  std::optional<BlockScoring> scoring;
  std::vector<MeasureSums> sums;
  if (params.fitnessMeasure != genome::FitnessMeasure::kAbsolute) {
    scoring.emplace(cases, params);
    sums.resize(populationSize);
  }
  for (;;) {
    LinkAndScoreBlock(evaluation, cases, params, overflowLimit, scoring ? &*scoring : nullptr, sums,
                      linkedOutputs, result);
    if (!expression::HasNextBlock(evaluation)) break;
    expression::EvaluateNextBlock(evaluation);
  }
  if (scoring) {
    FinishByMeasure(*scoring, sums, evaluation.marks.span(), result);
  } else {
    // Exactly the maximum: a fitness that only prints as the maximum does not solve.
    result.bestSolved = result.bestFitness == params.maxFitness;
  }
  evaluation.marks = {};
  linkedOutputs = {};
  ComputeAverageAndViability(allocation, populationSize, result);
  return result;
}

}  // namespace gep::selection
