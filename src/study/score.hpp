#pragma once

#include <array>
#include <string_view>

#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"

namespace gep::study {

using GeneCaseValues = std::array<std::array<double, genome::kFitnessCaseCount>, genome::kGeneCount>;

// A chromosome scored exactly as a generation scores it.
struct ChromosomeScore {
  // geneValues[g][k]: gene g at fitness case k; meaningful where geneViable[g].
  GeneCaseValues geneValues{};
  // False when the gene alone makes its chromosome non-viable (a divisor of
  // exactly zero at some case).
  std::array<bool, genome::kGeneCount> geneViable{};
  // The three genes added, ((0 + gene 0) + gene 1) + gene 2, at each case;
  // meaningful when viable.
  std::array<double, genome::kFitnessCaseCount> linkedValues{};
  bool viable = false;
  double fitness = 0.0;
};

// Scores one well-formed chromosome of 39 symbols of "*+-/a" (functions in
// the heads only) with the program's own translation, evaluation and fitness,
// against the program's fitness cases.
ChromosomeScore ScoreChromosome(std::string_view symbols);

}  // namespace gep::study
