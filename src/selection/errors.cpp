/*
 * Computes weighted error figures for outputs against targets: the sum of the weights, the
 * weighted spread of the targets about their mean, mean squared and mean absolute error, and R
 * squared built from that spread and the squared error sum. Each figure uses WeightOf, so an empty
 * weight span counts every case as 1.
 */
#include "selection/errors.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace gep::selection {

namespace {

// sum w (target - output)^2
double SquaredErrorSum(std::span<const double> outputs, std::span<const double> targets,
                       std::span<const double> weights) {
  double sum = 0.0;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const double error = targets[k] - outputs[k];
    sum += WeightOf(weights, k) * (error * error);
  }
  return sum;
}

}  // namespace

double WeightSum(std::span<const double> weights, std::size_t count) {
  // Without weights each case weighs 1, so 4 cases give 4. With weights, count is not read and the
  // sum runs over the whole span.
  if (weights.empty()) return static_cast<double>(count);
  double sum = 0.0;
  for (const double weight : weights) sum += weight;
  return sum;
}

double TargetSpread(std::span<const double> targets, std::span<const double> weights) {
  const double weightSum = WeightSum(weights, targets.size());
  double weightedTargets = 0.0;
  for (std::size_t k = 0; k < targets.size(); ++k)
    weightedTargets += WeightOf(weights, k) * targets[k];
  // Targets 1 and 3 without weights give a mean of 2 and a spread of 1 + 1 = 2. With no cases this
  // is 0 / 0, and the result is NaN.
  const double mean = weightedTargets / weightSum;
  double total = 0.0;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const double spread = targets[k] - mean;
    total += WeightOf(weights, k) * (spread * spread);
  }
  return total > 0.0 ? total : std::numeric_limits<double>::quiet_NaN();
}

double MeanSquaredError(std::span<const double> outputs, std::span<const double> targets,
                        std::span<const double> weights) {
  return SquaredErrorSum(outputs, targets, weights) / WeightSum(weights, targets.size());
}

double MeanAbsoluteError(std::span<const double> outputs, std::span<const double> targets,
                         std::span<const double> weights) {
  double sum = 0.0;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    sum += WeightOf(weights, k) * std::fabs(targets[k] - outputs[k]);
  }
  return sum / WeightSum(weights, targets.size());
}

double RSquared(std::span<const double> outputs, std::span<const double> targets,
                std::span<const double> weights) {
  const double total = TargetSpread(targets, weights);
  if (std::isnan(total)) return total;
  // Outputs 1 and 2 against targets 1 and 3 give a squared error of 1 over a spread of 2, so R
  // squared is 0.5.
  return 1.0 - SquaredErrorSum(outputs, targets, weights) / total;
}

}  // namespace gep::selection
