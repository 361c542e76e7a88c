#pragma once

#include <vector>

#include "genome/fitness_case.hpp"
#include "tuning/tunable_chromosome.hpp"

namespace gep::tuning {

struct TuningSettings {
  int iterations = 0;  // Levenberg-Marquardt steps, each one Jacobian and its trial steps
};

struct TuningResult {
  std::vector<std::vector<double>> constants;  // per gene, as the chromosome's
  bool improved = false;  // false: the constants are the chromosome's, bit for bit
};

// Moves the constants that the chromosome's expressed `?`s read so that the sum
// over the cases of (chromosome value - target)^2 decreases. The new constants
// are taken only when that sum decreased and every value stayed finite. A
// chromosome that reads no constant, or whose values are not all finite to
// begin with, is left as it is. The same input gives the same bits.
TuningResult Tune(const TunableChromosome& chromosome, const genome::CaseTable& cases,
                  const TuningSettings& settings);

}  // namespace gep::tuning
