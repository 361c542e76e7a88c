#pragma once

#include <cstddef>
#include <span>

#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"

namespace gep::selection {

// The fitness of a chromosome that meets every case exactly by `measure`:
// selection range x cases for the absolute and relative measures, the number
// of cases for the counts (hits, accuracy, logical), 1000 for the others.
double MaximumFitness(genome::FitnessMeasure measure, double selectionRange, int caseCount);

// What scoring one chromosome by a measure carries from one block of cases to
// the next.
struct MeasureSums {
  double sum = 0.0;             // the measure's sum: of scores, errors, hits or right classes
  double negativeSum = 0.0;     // sensitivity's right class-0 cases
  bool meetsEveryCase = true;   // each case so far solved (see SolvesEveryCase)
  bool equalsEveryCase = true;  // each output so far is its target
};

// Scores chromosomes by the run's measure one block of cases at a time: each
// sum runs over the cases in order, carried from block to block, so a
// chromosome's fitness is the same to the bit as ScoreByMeasure gives for all
// its outputs at once, whatever the blocks. What depends on the targets alone
// is worked out once.
class BlockScoring {
 public:
  BlockScoring(const genome::CaseTable& cases, const genome::RunParameters& params);
  // Adds the outputs of the cases from `firstCase` on.
  void Add(std::span<const double> outputs, std::size_t firstCase, MeasureSums& sums) const;
  // The fitness once every case is added; a score that is not a number counts 0.
  double Fitness(const MeasureSums& sums) const;
  bool Solves(const MeasureSums& sums) const { return sums.meetsEveryCase; }

 private:
  void AddSums(std::span<const double> outputs, std::size_t firstCase, MeasureSums& sums) const;
  const genome::CaseTable& cases_;
  const genome::RunParameters& params_;
  double weightSum_ = 0.0;
  double targetSpread_ = 0.0;  // R^2's denominator
  double positives_ = 0.0;     // class-1 cases, for sensitivity
  double negatives_ = 0.0;
};

// The fitness of one chromosome's linked outputs, one per case, by the run's
// measure; a score that is not a number counts 0: the whole-array form, to
// which scoring in blocks (BlockScoring) is held. The absolute measure has its
// own kernel in fitness.cpp; this one scores it too, case by case, as a
// reference.
double ScoreByMeasure(std::span<const double> outputs, const genome::CaseTable& cases,
                      const genome::RunParameters& params);

// True when the outputs solve the cases whatever the measure: each case within
// the precision (in percent of its target for the relative measure), or, for
// the measures that sort cases into classes, each case of the right class.
bool SolvesEveryCase(std::span<const double> outputs, const genome::CaseTable& cases,
                     const genome::RunParameters& params);

}  // namespace gep::selection
