#pragma once

#include <span>

#include "expression/evaluate.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"

namespace gep::selection {

// What scoring a generation yields; the driver keeps it until the generation ends.
struct FitnessResult {
  genome::Buffer<double> fitnesses;  // pArrayFitnesses
  genome::Buffer<double> viability;  // pViability: fitness / averageFitness
  int bestIndex = 0;
  double bestFitness = 0.0;
  double averageFitness = 0.0;
  double viabilitySum = 0.0;
  // The best chromosome solves the cases: for the absolute measure it reached
  // the maximum fitness, for any other it meets selection::SolvesEveryCase.
  bool bestSolved = false;
};

// Links the genes of every viable chromosome with the linking function, scores
// every chromosome against the targets by the run's measure, and finds the
// best (ties go to the higher index), whether it solves the cases, and the
// average fitness. Consumes the evaluation's buffers.
FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation, const genome::CaseTable& cases,
                             const genome::RunParameters& params, double overflowLimit);

namespace detail {

// The scoring kernel alone, as tests reach it: the score of one chromosome
// from its linked outputs, one per target. Each case adds range - distance, a
// distance above the selection range counting as the range and one within the
// precision as 0.
double ScoreChromosome(std::span<const double> linkedOutputs, std::span<const double> targets,
                       double selectionRange, double precision);

}  // namespace detail

}  // namespace gep::selection
