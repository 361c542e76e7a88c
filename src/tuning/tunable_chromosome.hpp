#pragma once

#include <string>
#include <vector>

namespace gep::tuning {

// A chromosome whose genes may hold constants, as the tuning reads it.
struct TunableChromosome {
  // Each gene's symbols: head, tail, then the constant domain's digits '0'..'9'.
  std::vector<std::string> geneExpressions;
  // Each gene's constants, indexed by its domain's digits.
  std::vector<std::vector<double>> constants;
  int headLength = 0;
  int tailLength = 0;
  int domainLength = 0;
  char linkingFunction = '+';
};

}  // namespace gep::tuning
