#pragma once

#include "expression/evaluate.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"

namespace gep::selection {

// What scoring a generation yields; the driver keeps it until the generation ends.
struct FitnessResult {
  genome::Buffer<double> fitnesses;  // pArrayFitnesses
  genome::Buffer<double> viability;  // pViability: fitness / averageFitness
  int bestIndex = 0;
  double bestFitness = 0.0;
  double averageFitness = 0.0;
  double viabilitySum = 0.0;
};

// The score of one chromosome from its linked outputs: each case adds
// 100 - distance, a distance above 100 counting as 100 and one within 0.01 as 0.
double ScoreChromosome(std::span<const double> linkedOutputs,
                       const genome::FitnessCases& fitnessCases);

// Links the genes of every viable chromosome by addition, scores all 30, and
// finds the best (ties go to the higher index) and the average fitness.
// Consumes the evaluation's buffers.
FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation,
                             const genome::FitnessCases& fitnessCases, double overflowLimit);

}  // namespace gep::selection
