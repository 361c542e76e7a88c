/*
 * Builds an eight-generation experiment of kTwoThousand cases over terminals a and b, stored as
 * every a then every b, each targeting a * a + b - 1.
 */
#pragma once

#include <cstddef>

#include "experiment/experiment.hpp"

namespace gep::test_support {

inline constexpr std::size_t kTwoThousand = 2000;

// kTwoThousand cases of two terminals, the last of which some trees reject.
inline experiment::Experiment TwoThousandCases() {
  constexpr std::size_t kCaseCount = kTwoThousand;
  experiment::Experiment experiment;
  experiment.generations = 8;
  genome::CaseTable& cases = experiment.cases;
  cases.terminals = "ab";
  cases.inputs.clear();
  cases.targets.clear();
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    // a steps over -5 to 5 by 0.25 (k = 3 gives -4.25); only the last case has a = 0.
    cases.inputs.push_back(k + 1 == kCaseCount ? 0.0 : static_cast<double>(k % 41) * 0.25 - 5);
  }
  for (std::size_t k = 0; k < kCaseCount; ++k)
    cases.inputs.push_back(static_cast<double>(k % 13) * 0.5);
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    // Case k reads a at k and b at kCaseCount + k: k = 3 gives 18.0625 + 1.5 - 1 = 18.5625.
    cases.targets.push_back(cases.inputs[k] * cases.inputs[k] + cases.inputs[kCaseCount + k] - 1);
  }
  return experiment;
}

}  // namespace gep::test_support
