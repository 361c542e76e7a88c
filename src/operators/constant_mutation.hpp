#pragma once

#include <span>

#include "genome/parameters.hpp"
#include "random/generator.hpp"

namespace gep::operators {

// Replaces params.constantMutationCount constants by new draws. Point by
// point: a point p from 1 to the population's constants (in their layout
// order), then the new constant (genome::DrawConstant). A count of 0 draws
// nothing.
void MutateConstants(random::RandomSource& rng, const genome::RunParameters& params,
                     std::span<double> constants);

}  // namespace gep::operators
