#pragma once

#include <span>

namespace gep::selection {

// The errors of a formula's outputs against the targets, one of each per
// case. Each case weighs its weight, or 1 when `weights` is empty; every sum
// runs in case order, so the figures are the same on every machine.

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
