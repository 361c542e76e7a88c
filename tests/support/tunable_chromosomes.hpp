#pragma once

// Small chromosomes with constants over cases of the one terminal `a`, for the
// tuning's tests and benchmark.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "genome/fitness_case.hpp"
#include "tuning/tunable_chromosome.hpp"

namespace gep::test_support {

// Cases of `a` at `inputs`, each with the target f(a).
inline genome::CaseTable CasesOfA(const std::vector<double>& inputs,
                                  const std::function<double(double)>& f) {
  genome::CaseTable cases{.terminals = "a", .names = {}, .inputs = inputs, .targets = {}};
  for (const double a : inputs) cases.targets.push_back(f(a));
  return cases;
}

// `count` values of `a` evenly spread over [low, high].
inline std::vector<double> Spread(double low, double high, int count) {
  std::vector<double> inputs;
  for (int i = 0; i < count; ++i) inputs.push_back(low + (high - low) * i / (count - 1));
  return inputs;
}

// Genes given as head and tail followed by the domain, all of one shape; the
// tail and the domain have the same length, `expression` being head + tail.
inline tuning::TunableChromosome Tunable(std::vector<std::string> genes,
                                         std::vector<std::vector<double>> constants, int headLength,
                                         char linkingFunction = '+') {
  const int length = static_cast<int>(genes.front().size());
  const int tailLength = (length - headLength) / 2;
  return {std::move(genes), std::move(constants), headLength,
          tailLength,       tailLength,           linkingFunction};
}

}  // namespace gep::test_support
