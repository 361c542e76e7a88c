#pragma once

// Fitness as first written, one case at a time: tests hold the packed linking
// and scoring of src/selection to it, bit for bit.

#include <algorithm>
#include <cmath>
#include <span>

#include "expression/evaluate.hpp"
#include "genome/parameters.hpp"
#include "selection/fitness.hpp"

namespace gep::reference {

double ScoreChromosome(std::span<const double> linkedOutputs,
                       const genome::FitnessCases& fitnessCases);

namespace fitness_detail {

constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
constexpr auto kCases = static_cast<std::size_t>(genome::kFitnessCaseCount);
constexpr double kSelectionRange = 100.0;
constexpr double kPrecision = 0.01;
// The double nearest 1/30; the average is a product with it, not a quotient by 30,
// and the two differ in the last bit for some sums.
constexpr double kOneThirtieth = 0.03333333333333333;

// Adds the genes in order, ((0 + gene 0) + gene 1) + gene 2, checking every
// partial sum; returns false when one reaches +infinity or NaN.
inline bool LinkChromosome(std::span<const double> geneValues, std::size_t chromosome,
                           double overflowLimit, std::span<double> linkedOutputs) {
  for (std::size_t fitnessCase = 0; fitnessCase < kCases; ++fitnessCase) {
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      linkedOutputs[fitnessCase] +=
          geneValues[expression::GeneValueIndex(chromosome, gene, fitnessCase)];
      const double sum = linkedOutputs[fitnessCase];
      if (sum == overflowLimit || std::isnan(sum)) return false;
    }
  }
  return true;
}

inline void LinkPopulation(const expression::Evaluation& evaluation, double overflowLimit,
                           std::span<double> linkedOutputs, std::span<char> marks) {
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    if (!LinkChromosome(evaluation.geneValues.span(), chromosome, overflowLimit,
                        linkedOutputs.subspan(chromosome * kCases, kCases))) {
      marks[chromosome] = expression::kNonViable;
    }
  }
}

inline void ScorePopulation(std::span<const double> linkedOutputs, std::span<const char> marks,
                            const genome::FitnessCases& fitnessCases,
                            selection::FitnessResult& result) {
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    const double fitness =
        marks[chromosome] == expression::kViable
            ? ScoreChromosome(linkedOutputs.subspan(chromosome * kCases, kCases), fitnessCases)
            : 0.0;
    result.fitnesses[chromosome] = fitness;
    if (fitness >= result.bestFitness) {
      result.bestFitness = fitness;
      result.bestIndex = static_cast<int>(chromosome);
    }
  }
}

inline void ComputeAverageAndViability(genome::AllocationPolicy& allocation,
                                       selection::FitnessResult& result) {
  double sum = 0.0;
  for (const double fitness : result.fitnesses.span()) sum += fitness;
  result.averageFitness = sum * kOneThirtieth;
  result.viability = genome::CreateBuffer<double>(allocation, kChromosomes, "pViability");
  std::ranges::fill(result.viability.span(), 0.0);
  // With an average of 0 the generation ends at the gate and nobody reads these.
  if (result.averageFitness <= 0.0) return;
  result.viabilitySum = 0.0;
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    result.viability[chromosome] = result.fitnesses[chromosome] / result.averageFitness;
    result.viabilitySum += result.viability[chromosome];
  }
}

}  // namespace fitness_detail

inline double ScoreChromosome(std::span<const double> linkedOutputs,
                              const genome::FitnessCases& fitnessCases) {
  using namespace fitness_detail;
  double fitness = 0.0;
  for (std::size_t fitnessCase = 0; fitnessCase < kCases; ++fitnessCase) {
    double distance = fitnessCases[fitnessCase].target - linkedOutputs[fitnessCase];
    if (distance < 0.0) distance = -distance;
    if (distance > kSelectionRange) {
      distance = kSelectionRange;
    } else if (!(distance > kPrecision)) {  // "not above", so an unordered distance is a hit
      distance = 0.0;
    }
    fitness += kSelectionRange - distance;
  }
  return fitness;
}

inline selection::FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                                               expression::Evaluation evaluation,
                                               const genome::FitnessCases& fitnessCases,
                                               double overflowLimit) {
  using namespace fitness_detail;
  selection::FitnessResult result;
  result.fitnesses = genome::CreateBuffer<double>(allocation, kChromosomes, "pArrayFitnesses");
  auto linkedOutputs =
      genome::CreateBuffer<double>(allocation, kChromosomes * kCases, "pResultadosMultigene");
  std::ranges::fill(linkedOutputs.span(), 0.0);
  fitness_detail::LinkPopulation(evaluation, overflowLimit, linkedOutputs.span(),
                                 evaluation.marks.span());
  evaluation.geneValues = {};
  fitness_detail::ScorePopulation(linkedOutputs.span(), evaluation.marks.span(), fitnessCases,
                                  result);
  evaluation.marks = {};
  linkedOutputs = {};
  fitness_detail::ComputeAverageAndViability(allocation, result);
  return result;
}

}  // namespace gep::reference
