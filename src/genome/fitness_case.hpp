#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"

namespace gep::genome {

// A value of the variable `a` and the target f(a) = a^4 + a^3 + a^2 + a.
struct FitnessCase {
  double a = 0.0;
  double target = 0.0;
};

using FitnessCases = std::array<FitnessCase, kFitnessCaseCount>;

// The ten cases in their fixed order, targets computed with the library's pow.
FitnessCases MakeFitnessCases();

// pow(10000, 10000) in double precision, which overflows to +infinity. A result
// equal to it, or unordered with it (NaN), makes a chromosome non-viable.
double ComputeOverflowLimit();

// The fitness cases of an experiment: each case gives every terminal a value,
// and a target that the chromosome's value should reach there.
struct CaseTable {
  std::string terminals;  // one symbol of the terminal alphabet per terminal, in column order
  // The columns' names, one per terminal; empty when every terminal is named
  // by its own letter, as in the program's own experiment.
  std::vector<std::string> names;
  std::vector<double>
      inputs;  // terminal-major: terminal t at case k is inputs[t * caseCount() + k]
  std::vector<double> targets;  // one per case, case 0 first
  // One weight per case for the weighted measures; empty when unweighted.
  std::vector<double> weights{};

  int caseCount() const { return static_cast<int>(targets.size()); }
  int terminalCount() const { return static_cast<int>(terminals.size()); }
  TerminalNames Names() const { return {terminals, names}; }
  double Input(int terminal, int fitnessCase) const {
    return inputs[static_cast<std::size_t>(terminal) * targets.size() +
                  static_cast<std::size_t>(fitnessCase)];
  }
};

// The program's own ten cases of the single terminal `a`, with the targets
// a^4 + a^3 + a^2 + a computed by the library's pow and summed left to right.
CaseTable DefaultCaseTable();

}  // namespace gep::genome
