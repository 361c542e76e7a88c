#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gep::genome {

// The fitness cases of an experiment: each case gives every terminal a value,
// and a target that the chromosome's value should reach there.
struct CaseTable {
  std::string terminals;        // one lowercase letter per terminal, in column order
  std::vector<double> inputs;   // terminal-major: terminal t at case k is inputs[t * caseCount() + k]
  std::vector<double> targets;  // one per case, case 0 first

  int caseCount() const { return static_cast<int>(targets.size()); }
  int terminalCount() const { return static_cast<int>(terminals.size()); }
  double Input(int terminal, int fitnessCase) const {
    return inputs[static_cast<std::size_t>(terminal) * targets.size() +
                  static_cast<std::size_t>(fitnessCase)];
  }
};

// The program's own ten cases of the single terminal `a`, with the targets
// a^4 + a^3 + a^2 + a computed by the library's pow and summed left to right.
CaseTable DefaultCaseTable();

// Everything that decides a search besides its seed, as the user states it.
// Every default is the program's own experiment.
struct Experiment {
  int populationSize = 30;
  int generations = 50;
  int headLength = 6;
  int genes = 3;
  std::string functions = "*+-/";  // function characters, in symbol-set order
  char linkingFunction = '+';
  double mutationRate = 0.044;
  double onePointRate = 0.3;
  double twoPointRate = 0.3;
  double geneRecombinationRate = 0.1;
  double geneTranspositionRate = 0.1;
  double isRate = 0.1;
  std::vector<int> isLengths = {1, 2, 3};
  double risRate = 0.1;
  std::vector<int> risLengths = {1, 2, 3};
  double selectionRange = 100.0;
  double precision = 0.01;
  int roulettePoints = 300;  // 10 x populationSize unless stated
  CaseTable cases = DefaultCaseTable();
};

}  // namespace gep::genome
