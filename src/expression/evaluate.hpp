#pragma once

#include <span>

#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"

namespace gep::expression {

inline constexpr char kViable = 'T';
inline constexpr char kNonViable = 'E';

// The value of every gene at every fitness case, and a viability mark per chromosome.
struct Evaluation {
  // pResultadosModelo: gene g of chromosome i at case j is entry (3i + g) * 10 + j.
  // Entries of a chromosome marked non-viable are never read.
  genome::Buffer<double> geneValues;
  // pResultadosSimbolicos: 'T' for a viable chromosome, 'E' otherwise.
  genome::Buffer<char> marks;
};

// Index of gene `gene` of chromosome `chromosome` at fitness case `fitnessCase`
// in Evaluation::geneValues.
constexpr std::size_t GeneValueIndex(std::size_t chromosome, std::size_t gene,
                                     std::size_t fitnessCase) {
  return (chromosome * genome::kGeneCount + gene) * genome::kFitnessCaseCount + fitnessCase;
}

// Applies the function written as `symbol` to x (and y for two arguments).
// Returns false when the function rejects its arguments or its result.
bool ApplyFunction(char symbol, double x, double y, double overflowLimit, double& result);

// Evaluates every grid bottom-up for each fitness case; the first rejected
// function marks its chromosome 'E' and ends its evaluation for the generation.
// Consumes the value layer, which ends with the evaluation.
Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation, std::span<const char> parseTree,
                              genome::Buffer<double> parseTreeValues, const TreeShapes& shapes,
                              const genome::FitnessCases& fitnessCases, double overflowLimit);

}  // namespace gep::expression
