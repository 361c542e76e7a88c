/*
 * Computes binomial confidence intervals for a success rate, and the cumulative-success and
 * computational-effort figures of a study. CumulativeSuccess turns per-generation solved counts
 * into running shares P(g). IndividualsToProcess combines one P(g) with RunsRequired and the
 * population size. ComputationalEffort scans every generation for the smallest such count. The two
 * interval functions stand apart and share only the default confidence.
 */
#include "study/success.hpp"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cassert>
#include <cmath>

namespace gep::study {

Interval ClopperPearsonInterval(std::uint64_t successes, std::uint64_t trials, double confidence) {
  assert(successes <= trials);
  if (trials == 0) return {};
  // Each side gets half the uncovered probability: at 0.95 the tail is 0.025, so the bounds are
  // the 2.5% and 97.5% quantiles.
  const double tail = (1.0 - confidence) / 2.0;
  const auto k = static_cast<double>(successes);
  const auto n = static_cast<double>(trials);
  Interval interval;
  // The bounds are quantiles of beta distributions; at 0 or n successes the
  // open side is the end of the range.
  if (successes > 0) {
    // For 3 of 10 this is the 0.025 quantile of Beta(3, 8); with no successes the lower bound
    // stays at 0.
    interval.lower =
        boost::math::quantile(boost::math::beta_distribution<double>(k, n - k + 1.0), tail);
  }
  if (successes < trials) {
    interval.upper =
        boost::math::quantile(boost::math::beta_distribution<double>(k + 1.0, n - k), 1.0 - tail);
  }
  return interval;
}

Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials, double confidence) {
  assert(successes <= trials);
  if (trials == 0) return {};
  const double z = boost::math::quantile(boost::math::normal_distribution<double>(),
                                         1.0 - (1.0 - confidence) / 2.0);
  const auto n = static_cast<double>(trials);
  const double p = static_cast<double>(successes) / n;
  const double zSquared = z * z;
  const double denominator = 1.0 + zSquared / n;
  const double centre = (p + zSquared / (2.0 * n)) / denominator;
  const double halfWidth =
      z / denominator * std::sqrt(p * (1.0 - p) / n + zSquared / (4.0 * n * n));
  // The clamps hold the bounds to [0, 1] whatever rounding gives.
  return {std::max(0.0, centre - halfWidth), std::min(1.0, centre + halfWidth)};
}

std::vector<double> CumulativeSuccess(std::span<const std::uint64_t> solvedAtGeneration,
                                      std::uint64_t runs) {
  std::vector<double> probabilities;
  probabilities.reserve(solvedAtGeneration.size());
  std::uint64_t solved = 0;
  for (const std::uint64_t count : solvedAtGeneration) {
    solved += count;
    // With no runs every share is 0 rather than a division by zero.
    probabilities.push_back(runs == 0 ? 0.0
                                      : static_cast<double>(solved) / static_cast<double>(runs));
  }
  return probabilities;
}

std::uint64_t RunsRequired(double probability) {
  assert(probability > 0.0);
  // ln(1 - 1) is minus infinity, so a certain success is answered directly. Worked case: P = 0.5
  // gives ln 0.01 / ln 0.5 = 6.64, rounded up to 7 runs.
  if (probability >= 1.0) return 1;
  return static_cast<std::uint64_t>(
      std::ceil(std::log(kEffortFailureProbability) / std::log(1.0 - probability)));
}

std::optional<std::uint64_t> IndividualsToProcess(int generation, double probability,
                                                  int populationSize) {
  // The negated test also turns away NaN, and it keeps RunsRequired's precondition of a share
  // above 0.
  if (!(probability > 0.0)) return std::nullopt;
  return static_cast<std::uint64_t>(populationSize) * static_cast<std::uint64_t>(generation + 1) *
         RunsRequired(probability);
}

std::optional<Effort> ComputationalEffort(std::span<const double> cumulativeSuccess,
                                          int populationSize) {
  std::optional<Effort> best;
  for (std::size_t g = 0; g < cumulativeSuccess.size(); ++g) {
    const int generation = static_cast<int>(g);
    const auto individuals = IndividualsToProcess(generation, cumulativeSuccess[g], populationSize);
    // The strict comparison keeps the earliest generation when two give the same count.
    if (individuals && (!best || *individuals < best->individuals)) {
      best = Effort{*individuals, generation};
    }
  }
  return best;
}

}  // namespace gep::study
