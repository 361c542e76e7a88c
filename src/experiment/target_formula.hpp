#pragma once

#include <string>
#include <vector>

#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"

namespace gep::experiment {

// The terminals a target formula names: its variables, each one lowercase
// letter, in alphabetical order. A refusal is stated at `where` under "target".
Expected<std::string> FormulaTerminals(const std::string& target, const std::string& where);

// The cases of `points` (each the values of `terminals`, in their order) with
// the target computed at each, in double precision as the program computes its
// own: powers by the library's pow, sums from left to right. A refusal is
// stated at `where` under "target".
Expected<genome::CaseTable> ComputeTargets(const std::string& target, const std::string& terminals,
                                           const std::vector<std::vector<double>>& points,
                                           const std::string& where);

}  // namespace gep::experiment
