#pragma once

#include <string>
#include <vector>

#include "genome/fitness_case.hpp"
#include "genome/symbol_set.hpp"

namespace gep::experiment {

// Everything that decides a search besides its seed, as the user states it.
// The member initialisers are the program's own experiment and the only home
// of the defaults: the key table (experiment/keys.hpp) reads them from here.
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
  // Random numerical constants: each gene carries `constants` of them, and a
  // domain of indices after its tail that the `?` terminals of its tree read.
  int constants = 0;             // 0: no constants, no `?`, no domain
  int constantDomainLength = 0;  // 0: the tail length
  std::vector<double> constantRange = {-10.0, 10.0};
  std::string constantKind = "real";  // or "integer"
  double dcMutationRate = 0.044;
  double dcInversionRate = 0.1;
  double dcTranspositionRate = 0.1;
  double constantMutationRate = 0.01;
  std::string constantOptimization = "none";  // or "levenberg-marquardt"
  int optimizationIterations = 10;
  int optimizedPerGeneration = 1;
  // What the search maximises; genome::kFitnessMeasures lists the words.
  std::string fitness = "absolute";
  double threshold = 0.5;  // an output at or above it is class 1
  // Held-out data: a fraction of the cases drawn aside by split_seed's own
  // stream, or a file of test cases; never both.
  double testFraction = 0.0;
  int splitSeed = 1;
  std::string weightColumn;  // the case file's column of case weights; empty: none
  // The most the gene-value cache may take, in MiB; 0: no cache. Results do
  // not depend on it.
  int cacheMib = 256;
  genome::CaseTable cases = genome::DefaultCaseTable();
  genome::CaseTable testCases{};  // no cases: no test data
};

// The experiment's functions, then its case table's terminals (and `?` with
// constants), coded 1 to n; then the indices of the constants' domains.
genome::SymbolSet MakeSymbolSet(const Experiment& experiment);

}  // namespace gep::experiment
