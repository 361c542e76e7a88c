#pragma once

#include <span>

#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"

namespace gep::selection {

// The fitness of a chromosome that meets every case exactly by `measure`:
// selection range x cases for the absolute and relative measures, the number
// of cases for the counts (hits, accuracy, logical), 1000 for the others.
double MaximumFitness(genome::FitnessMeasure measure, double selectionRange, int caseCount);

// The fitness of one chromosome's linked outputs, one per case, by the run's
// measure; a score that is not a number counts 0. The absolute measure has
// its own kernel in fitness.cpp; this one scores it too, case by case, as a
// reference.
double ScoreByMeasure(std::span<const double> outputs, const genome::CaseTable& cases,
                      const genome::RunParameters& params);

// True when the outputs solve the cases whatever the measure: each case within
// the precision (in percent of its target for the relative measure), or, for
// the measures that sort cases into classes, each case of the right class.
bool SolvesEveryCase(std::span<const double> outputs, const genome::CaseTable& cases,
                     const genome::RunParameters& params);

}  // namespace gep::selection
