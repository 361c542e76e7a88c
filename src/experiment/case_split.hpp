#pragma once

#include <cstdint>
#include <vector>

#include "genome/fitness_case.hpp"

namespace gep::experiment {

// The rows of `caseCount` cases set aside for testing: `testCount` of them,
// drawn by a partial shuffle from a generator of the program's kind seeded by
// `seed`, then sorted. The same rows on every machine, and not one draw of a
// run's own generator.
std::vector<int> DrawTestRows(int caseCount, int testCount, std::uint32_t seed);

// The cases divided at `testRows` (sorted): the training cases and the test
// cases, each in the order of `cases`, each with its weights when weighted.
struct SplitCases {
  genome::CaseTable training;
  genome::CaseTable test;
};
SplitCases SplitAtRows(const genome::CaseTable& cases, const std::vector<int>& testRows);

}  // namespace gep::experiment
