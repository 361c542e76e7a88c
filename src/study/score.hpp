#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"

namespace gep::study {

// A chromosome scored exactly as a generation of its experiment scores it.
struct ChromosomeScore {
  // geneValues[g][k]: gene g at fitness case k; meaningful where geneViable[g].
  std::vector<std::vector<double>> geneValues;
  // False when the gene alone makes its chromosome non-viable (a function
  // rejects its arguments at some case).
  std::vector<bool> geneViable;
  // The genes joined by the linking function at each case: by addition
  // ((0 + gene 0) + gene 1) + ..., by any other function f(f(gene 0, gene 1), ...);
  // meaningful when viable.
  std::vector<double> linkedValues;
  bool viable = false;
  double fitness = 0.0;
};

// Scores one well-formed chromosome of `experiment` (its chromosome length,
// symbols of its set, terminals only in the tails) with the program's own
// translation, evaluation and fitness, against the experiment's cases. With
// random constants, `constants` holds the chromosome's, gene by gene.
ChromosomeScore ScoreChromosome(std::string_view symbols,
                                const experiment::Experiment& experiment = experiment::Experiment{},
                                std::span<const double> constants = {});

}  // namespace gep::study
