/*
 * Overwrites randomly chosen entries of the population's constants with fresh draws, one position
 * and one value per mutation.
 */
#include "operators/constant_mutation.hpp"

#include <cstddef>

#include "genome/constants.hpp"

namespace gep::operators {

void MutateConstants(random::RandomSource& rng, const genome::RunParameters& params,
                     std::span<double> constants) {
  for (int mutation = 0; mutation < params.constantMutationCount; ++mutation) {
    // The 1-based point maps to span index point - 1.
    const int point = rng.DrawInRange(1, static_cast<int>(constants.size()), 0);
    constants[static_cast<std::size_t>(point - 1)] = genome::DrawConstant(rng, params);
  }
}

}  // namespace gep::operators
