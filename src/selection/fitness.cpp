#include "selection/fitness.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

template <typename Cases>
double Score(const double* linkedOutputs, const double* targets, double selectionRange,
             double precision, Cases cases) {
  double fitness = 0.0;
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

template <typename Cases>
void ScorePopulation(std::span<const double> linkedOutputs, std::span<const char> marks,
                     const genome::CaseTable& cases, const genome::RunParameters& params,
                     FitnessResult& result, Cases caseCount) {
  const std::size_t count = caseCount.size();
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    const double fitness =
        marks[chromosome] == expression::kViable
            ? Score(linkedOutputs.data() + chromosome * count, cases.targets.data(),
                    params.selectionRange, params.precision, caseCount)
            : 0.0;
    result.fitnesses[chromosome] = fitness;
    if (fitness >= result.bestFitness) {
      result.bestFitness = fitness;
      result.bestIndex = static_cast<int>(chromosome);
    }
  }
}

// Any measure but the absolute: one chromosome at a time, case by case.
void ScorePopulationByMeasure(std::span<const double> linkedOutputs, std::span<const char> marks,
                              const genome::CaseTable& cases, const genome::RunParameters& params,
                              FitnessResult& result) {
  const auto caseCount = static_cast<std::size_t>(cases.caseCount());
  const auto outputsOf = [&](std::size_t chromosome) {
    return linkedOutputs.subspan(chromosome * caseCount, caseCount);
  };
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    const double fitness = marks[chromosome] == expression::kViable
                               ? ScoreByMeasure(outputsOf(chromosome), cases, params)
                               : 0.0;
    result.fitnesses[chromosome] = fitness;
    if (fitness >= result.bestFitness) {
      result.bestFitness = fitness;
      result.bestIndex = static_cast<int>(chromosome);
    }
  }
  const auto best = static_cast<std::size_t>(result.bestIndex);
  result.bestSolved =
      marks[best] == expression::kViable && SolvesEveryCase(outputsOf(best), cases, params);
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
  return Score(linkedOutputs.data(), targets.data(), selectionRange, precision,
               AnyCases{targets.size()});
}

}  // namespace detail

FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation, const genome::CaseTable& cases,
                             const genome::RunParameters& params, double overflowLimit) {
  const auto populationSize = static_cast<std::size_t>(params.populationSize);
  const std::size_t caseCount = evaluation.caseCount;
  // The program's ten cases take kernels compiled for that count.
  const auto withCases = [&](auto step) {
    if (caseCount == kProgramCaseCount) {
      step(ProgramCases{});
    } else {
      step(AnyCases{caseCount});
    }
  };
  FitnessResult result;
  result.fitnesses = genome::CreateBuffer<double>(allocation, populationSize, "pArrayFitnesses");
  // Linking writes every output that scoring reads, so the buffer is not cleared.
  auto linkedOutputs =
      genome::CreateBuffer<double>(allocation, populationSize * caseCount, "pResultadosMultigene");
  // So do its three genes when they are linked by addition.
  withCases([&](auto count) {
    const auto link = [&](auto geneCount) {
      LinkPopulation(evaluation, params.linkingFunction, overflowLimit, linkedOutputs.span(),
                     evaluation.marks.span(), count, geneCount);
    };
    if (evaluation.geneCount == kProgramGeneCount) {
      link(std::integral_constant<std::size_t, kProgramGeneCount>{});
    } else {
      link(evaluation.geneCount);
    }
  });
  evaluation.geneValues = {};
  if (params.fitnessMeasure == genome::FitnessMeasure::kAbsolute) {
    withCases([&](auto count) {
      ScorePopulation(linkedOutputs.span(), evaluation.marks.span(), cases, params, result, count);
    });
    // Exactly the maximum: a fitness that only prints as the maximum does not solve.
    result.bestSolved = result.bestFitness == params.maxFitness;
  } else {
    ScorePopulationByMeasure(linkedOutputs.span(), evaluation.marks.span(), cases, params, result);
  }
  evaluation.marks = {};
  linkedOutputs = {};
  ComputeAverageAndViability(allocation, populationSize, result);
  return result;
}

}  // namespace gep::selection
