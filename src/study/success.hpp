#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gep::study {

inline constexpr double kConfidence = 0.95;
// The effort counts the individuals needed to leave the problem unsolved with
// no more than this probability (to solve it with probability 0.99).
inline constexpr double kEffortFailureProbability = 0.01;

struct Interval {
  double lower = 0.0;
  double upper = 1.0;
};

// The exact binomial (Clopper-Pearson) interval for `successes` of `trials`;
// [0, 1] when there are no trials.
Interval ClopperPearsonInterval(std::uint64_t successes, std::uint64_t trials,
                                double confidence = kConfidence);

// The Wilson score interval for `successes` of `trials`; [0, 1] when there
// are no trials.
Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials,
                        double confidence = kConfidence);

// P(g) for every generation g: the share of `runs` solved at generation g or
// earlier, from the count of runs solved at each generation.
std::vector<double> CumulativeSuccess(std::span<const std::uint64_t> solvedAtGeneration,
                                      std::uint64_t runs);

// R(P) = ceil(ln 0.01 / ln(1 - P)), the independent runs needed to solve
// with probability 0.99; 1 when P is 1. P must be above 0.
std::uint64_t RunsRequired(double probability);

// I(g) = populationSize * (g + 1) * R(P(g)), the individuals processed to
// solve by generation g; nullopt where P(g) is 0.
std::optional<std::uint64_t> IndividualsToProcess(int generation, double probability,
                                                  int populationSize);

struct Effort {
  std::uint64_t individuals = 0;  // E
  int generation = 0;             // the g where I(g) is smallest, the first such g
};

// E = min over g of I(g); nullopt when no run was solved.
std::optional<Effort> ComputationalEffort(std::span<const double> cumulativeSuccess,
                                          int populationSize);

}  // namespace gep::study
