#pragma once

#include <array>

#include "genome/parameters.hpp"

namespace gep::genome {

// A value of the variable `a` and the target f(a) = a^4 + a^3 + a^2 + a.
struct FitnessCase {
  double a = 0.0;
  double target = 0.0;
};

using FitnessCases = std::array<FitnessCase, kFitnessCaseCount>;

// The ten cases in their fixed order, targets computed with the library's pow.
FitnessCases MakeFitnessCases();

// pow(10000, 10000) in double precision, which overflows to +infinity. A result
// equal to it, or unordered with it (NaN), makes a chromosome non-viable.
double ComputeOverflowLimit();

}  // namespace gep::genome
