#include "genome/fitness_case.hpp"

#include <cmath>
#include <cstddef>

namespace gep::genome {

namespace {

constexpr std::array<double, kFitnessCaseCount> kCaseValues = {
    2.455, -9.4326, -6.6773, 1.2794, -3.8569, 1.5304, -6.0212, 3.0407, 5.9687, -2.2792};

// The sums run in exactly this order; a different grouping can change the last bit.
double Target(double a) { return ((std::pow(a, 4.0) + std::pow(a, 3.0)) + std::pow(a, 2.0)) + a; }

}  // namespace

FitnessCases MakeFitnessCases() {
  FitnessCases cases{};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    cases[k] = FitnessCase{kCaseValues[k], Target(kCaseValues[k])};
  }
  return cases;
}

double ComputeOverflowLimit() { return std::pow(10000.0, 10000.0); }

CaseTable DefaultCaseTable() {
  CaseTable table;
  table.terminals = "a";
  for (const FitnessCase& fitnessCase : MakeFitnessCases()) {
    table.inputs.push_back(fitnessCase.a);
    table.targets.push_back(fitnessCase.target);
  }
  return table;
}

}  // namespace gep::genome
