#pragma once

#include <string>
#include <vector>

namespace gep::tuning {

// The symbol that stands for one of a gene's random constants.
inline constexpr char kConstantSymbol = '?';

// Most constants a gene carries: its domain's digits 0 to 9 index them.
inline constexpr int kMaxGeneConstants = 10;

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
