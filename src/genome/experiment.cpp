/*
 * Builds the default case table from the program's fixed fitness cases.
 */
#include "genome/experiment.hpp"

#include "genome/fitness_case.hpp"

namespace gep::genome {

CaseTable DefaultCaseTable() {
  const FitnessCases fixed = MakeFitnessCases();
  CaseTable table;
  // With the single terminal, inputs is one column in case order, beside targets.
  table.terminals = "a";
  for (const FitnessCase& fitnessCase : fixed) {
    table.inputs.push_back(fitnessCase.a);
    table.targets.push_back(fitnessCase.target);
  }
  return table;
}

}  // namespace gep::genome
