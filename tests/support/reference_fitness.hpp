/*
 * Turns a population's per-gene values into fitnesses, one fitness case at a time. ComputeFitness
 * first links each viable chromosome's genes per case through LinkChromosome, and marks it
 * non-viable in the evaluation on the first rejection. It then scores the viable ones with
 * ScoreChromosome against the case targets and gives every other chromosome 0. From the scores it
 * takes the best, the average and, when the average is positive, each chromosome's viability.
 */
#pragma once

// Fitness as first written, one case at a time: tests hold the packed linking
// and scoring of src/selection to it, bit for bit.

#include <algorithm>
#include <cmath>
#include <span>

#include "expression/evaluate.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "selection/fitness.hpp"
#include "support/reference_grid.hpp"

namespace gep::test_support::reference {

namespace detail {

// '+' adds the genes in order, ((0 + gene 0) + gene 1) + gene 2, checking
// every partial sum; any other function folds them, f(f(gene 0, gene 1),
// gene 2), with its own rules. Returns false at the first rejection.
inline bool LinkChromosome(const expression::Evaluation& evaluation, std::size_t chromosome,
                           char linkingFunction, double overflowLimit,
                           std::span<double> linkedOutputs) {
  for (std::size_t fitnessCase = 0; fitnessCase < evaluation.caseCount; ++fitnessCase) {
    const auto gene = [&](std::size_t index) {
      return evaluation.geneValues[evaluation.GeneValueIndex(chromosome, index, fitnessCase)];
    };
    double& output = linkedOutputs[fitnessCase];
    // The sum starts at 0.0 and is checked after each gene, so a partial sum that reaches the
    // limit or turns NaN rejects the chromosome even if later genes would bring it back; for
    // example, genes 5, -3 and 2 give partial sums 5, 2 and 4.
    if (linkingFunction == '+') {
      output = 0.0;
      for (std::size_t index = 0; index < evaluation.geneCount; ++index) {
        output += gene(index);
        if (output == overflowLimit || std::isnan(output)) return false;
      }
      continue;
    }
    // The fold passes output both as the left operand and as the destination, so each step
    // replaces it; on a rejection, the earlier cases' outputs stay written.
    output = gene(0);
    for (std::size_t index = 1; index < evaluation.geneCount; ++index) {
      if (!ApplyFunction(linkingFunction, output, gene(index), overflowLimit, output)) return false;
    }
  }
  return true;
}

}  // namespace detail

// Each case adds selectionRange minus its clipped absolute error, so a perfect chromosome scores
// selectionRange times the case count. With range 100 and precision 0.01 and a target of 5, an
// output of 7 adds 98, an output of 500 adds 0, and an output of 5.005 adds 100.
inline double ScoreChromosome(std::span<const double> linkedOutputs,
                              std::span<const double> targets, double selectionRange,
                              double precision) {
  double fitness = 0.0;
  for (std::size_t fitnessCase = 0; fitnessCase < targets.size(); ++fitnessCase) {
    double distance = targets[fitnessCase] - linkedOutputs[fitnessCase];
    if (distance < 0.0) distance = -distance;
    if (distance > selectionRange) {
      distance = selectionRange;
    } else if (!(distance > precision)) {  // "not above", so an unordered distance is a hit
      distance = 0.0;
    }
    fitness += selectionRange - distance;
  }
  return fitness;
}

inline selection::FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                                               expression::Evaluation evaluation,
                                               const genome::CaseTable& cases,
                                               const genome::RunParameters& params,
                                               double overflowLimit) {
  const auto chromosomes = static_cast<std::size_t>(params.populationSize);
  const std::size_t caseCount = evaluation.caseCount;
  selection::FitnessResult result;
  // The policy is asked for pArrayFitnesses, then pResultadosMultigene and, only after scoring,
  // pViability.
  result.fitnesses = genome::CreateBuffer<double>(allocation, chromosomes, "pArrayFitnesses");
  auto linkedOutputs =
      genome::CreateBuffer<double>(allocation, chromosomes * caseCount, "pResultadosMultigene");
  std::ranges::fill(linkedOutputs.span(), 0.0);
  for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
    if (evaluation.marks[chromosome] != expression::kViable) continue;
    if (!detail::LinkChromosome(evaluation, chromosome, params.linkingFunction, overflowLimit,
                                linkedOutputs.span().subspan(chromosome * caseCount, caseCount))) {
      evaluation.marks[chromosome] = expression::kNonViable;
    }
  }
  for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
    const double fitness =
        evaluation.marks[chromosome] == expression::kViable
            ? ScoreChromosome(linkedOutputs.span().subspan(chromosome * caseCount, caseCount),
                              cases.targets, params.selectionRange, params.precision)
            : 0.0;
    result.fitnesses[chromosome] = fitness;
    // With >=, a later chromosome that equals the best so far takes its place, so ties go to the
    // highest index.
    if (fitness >= result.bestFitness) {
      result.bestFitness = fitness;
      result.bestIndex = static_cast<int>(chromosome);
    }
  }
  double sum = 0.0;
  for (const double fitness : result.fitnesses.span()) sum += fitness;
  // Multiplying by the reciprocal can round differently from sum / n, so this exact form matters
  // to a bit-for-bit comparison.
  result.averageFitness = sum * (1.0 / static_cast<double>(chromosomes));
  result.viability = genome::CreateBuffer<double>(allocation, chromosomes, "pViability");
  std::ranges::fill(result.viability.span(), 0.0);
  // At an average of zero or less, every viability stays 0.0 and viabilitySum is not reset;
  // otherwise, fitnesses 300 and 100 give viabilities 1.5 and 0.5, summing to 2.
  if (result.averageFitness <= 0.0) return result;
  result.viabilitySum = 0.0;
  for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
    result.viability[chromosome] = result.fitnesses[chromosome] / result.averageFitness;
    result.viabilitySum += result.viability[chromosome];
  }
  return result;
}

}  // namespace gep::test_support::reference
