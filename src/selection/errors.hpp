#pragma once

#include <cstddef>
#include <span>

namespace gep::selection {

// The errors of a formula's outputs against the targets, one of each per
// case. Each case weighs its weight, or 1 when `weights` is empty; every sum
// runs in case order, so the figures are the same on every machine.

// The weight of case k: its own, or 1 without weights.
inline double WeightOf(std::span<const double> weights, std::size_t k) {
  return weights.empty() ? 1.0 : weights[k];
}

// sum w over `count` cases.
double WeightSum(std::span<const double> weights, std::size_t count);

// sum w (target - mean)^2, the mean weighted; NaN unless it is above 0 (the
// targets do not vary).
double TargetSpread(std::span<const double> targets, std::span<const double> weights);

// sum w (target - output)^2 / sum w
double MeanSquaredError(std::span<const double> outputs, std::span<const double> targets,
                        std::span<const double> weights);

// sum w |target - output| / sum w
double MeanAbsoluteError(std::span<const double> outputs, std::span<const double> targets,
                         std::span<const double> weights);

// 1 - sum w (target - output)^2 / sum w (target - mean)^2, the mean weighted;
// NaN when the targets do not vary.
double RSquared(std::span<const double> outputs, std::span<const double> targets,
                std::span<const double> weights);

}  // namespace gep::selection
