#pragma once

#include <array>
#include <span>
#include <vector>

#include "genome/fitness_case.hpp"
#include "genome/symbol_set.hpp"
#include "tuning/tunable_chromosome.hpp"

namespace gep::tuning {

// A chromosome's value at every fitness case as a function of the constants
// its expressed `?`s read. Those constants are the parameters, gene by gene and
// by index within a gene; a constant that no expressed `?` reads is none.
// Reads `cases` at every evaluation, so the table must outlive the model.
class ConstantModel {
 public:
  ConstantModel(const TunableChromosome& chromosome, const genome::CaseTable& cases);

  int parameterCount() const { return static_cast<int>(places_.size()); }
  int caseCount() const { return cases_.caseCount(); }
  // The parameters' values in the chromosome as given.
  std::vector<double> StartingParameters() const;
  // The chromosome's constants with `parameters` put in their places.
  std::vector<std::vector<double>> ConstantsWith(std::span<const double> parameters) const;
  // Writes the chromosome's value at every case and, unless `jacobian` is
  // empty, d value(k) / d parameter(p) at jacobian[p * caseCount() + k].
  // Returns false when a function rejects any case or a value or partial
  // written is not a finite number; what was written is then of no use.
  bool Evaluate(std::span<const double> parameters, std::span<double> values,
                std::span<double> jacobian) const;

 private:
  struct Node {
    char symbol;
    int arity;
    int firstArgument;  // position of the first argument of a function
    int leaf;  // a terminal's column in the case table, a `?`'s constant index; -1 for a function
  };
  struct Gene {
    std::vector<Node> nodes;  // the expressed positions, in level order
    std::array<int, genome::kMostConstants>
        parameterOfConstant;  // -1 where no expressed `?` reads it
  };
  struct Place {
    int gene;
    int constant;
  };
  struct Dual;

  void ReadGene(const std::string& symbols, int geneIndex, const TunableChromosome& chromosome);
  bool EvaluateGene(const Gene& gene, std::span<const double> parameters, int fitnessCase,
                    bool withPartials, std::span<Dual> nodes) const;
  bool LinkGenes(std::span<const Dual> geneValues, std::span<double> weights, double& value) const;

  const genome::CaseTable& cases_;
  std::array<int, 256> columnOfTerminal_{};
  std::vector<Gene> genes_;
  std::vector<Place> places_;
  std::vector<std::vector<double>> constants_;
  char linkingFunction_;
  std::size_t longestGene_ = 0;
};

}  // namespace gep::tuning
