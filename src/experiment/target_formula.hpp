#pragma once

#include <string>
#include <vector>

#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"

namespace gep::experiment {

// The variables a target formula names, in alphabetical order, each a name a
// column could have. A refusal is stated at `where` under "target".
Expected<std::vector<std::string>> FormulaVariables(const std::string& target,
                                                    const std::string& where);

// The cases of `points` (each the values of `variables`, in their order) with
// the target computed at each, in double precision as the program computes its
// own: powers by the library's pow, sums from left to right. The variables
// become the terminals as the columns of a case file do. A refusal is stated
// at `where` under "target".
Expected<genome::CaseTable> ComputeTargets(const std::string& target,
                                           const std::vector<std::string>& variables,
                                           const std::vector<std::vector<double>>& points,
                                           const std::string& where);

}  // namespace gep::experiment
