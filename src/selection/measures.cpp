#include "selection/measures.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "selection/errors.hpp"

namespace gep::selection {

namespace {

using genome::FitnessMeasure;

// The scale of the measures that map an error or a share onto larger-is-better.
constexpr double kScale = 1000.0;

double AbsoluteDistance(double target, double output) { return std::fabs(target - output); }

// In percent of the target. A target of 0 is met only by an output of exactly
// 0; any other output is farther than any selection range.
double RelativeDistance(double target, double output) {
  if (target == 0.0) {
    return output == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return 100.0 * std::fabs(target - output) / std::fabs(target);
}

double DistanceOf(FitnessMeasure measure, double target, double output) {
  return measure == FitnessMeasure::kRelative ? RelativeDistance(target, output)
                                              : AbsoluteDistance(target, output);
}

// "Not above" the precision, as the absolute kernel has it: an unordered
// distance is a hit.
bool WithinPrecision(double distance, double precision) { return !(distance > precision); }

bool RightClass(double target, double output, double threshold) {
  return (output >= threshold) == (target == 1.0);
}

// Each case adds the range less its distance: the full range within the
// precision, nothing beyond the range.
double RangeScore(std::span<const double> outputs, const genome::CaseTable& cases,
                  const genome::RunParameters& params) {
  const double range = params.selectionRange;
  double fitness = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const double distance = DistanceOf(params.fitnessMeasure, cases.targets[k], outputs[k]);
    const double counted =
        distance > range ? range : (WithinPrecision(distance, params.precision) ? 0.0 : distance);
    fitness += range - counted;
  }
  return fitness;
}

double Hits(std::span<const double> outputs, const genome::CaseTable& cases, double precision) {
  double hits = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (WithinPrecision(AbsoluteDistance(cases.targets[k], outputs[k]), precision)) hits += 1.0;
  }
  return hits;
}

double RightClasses(std::span<const double> outputs, const genome::CaseTable& cases,
                    double threshold) {
  double right = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (RightClass(cases.targets[k], outputs[k], threshold)) right += 1.0;
  }
  return right;
}

// 1000 x sensitivity x specificity: the share of class-1 cases found times the
// share of class-0 cases found, so that neither class can be given up.
double SensitivityTimesSpecificity(std::span<const double> outputs, const genome::CaseTable& cases,
                                   double threshold) {
  double positives = 0.0;
  double truePositives = 0.0;
  double negatives = 0.0;
  double trueNegatives = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const bool right = RightClass(cases.targets[k], outputs[k], threshold);
    if (cases.targets[k] == 1.0) {
      positives += 1.0;
      truePositives += right ? 1.0 : 0.0;
    } else {
      negatives += 1.0;
      trueNegatives += right ? 1.0 : 0.0;
    }
  }
  return kScale * (truePositives / positives) * (trueNegatives / negatives);
}

// 1000 R^2, nothing below R^2 = 0. Targets that do not vary leave R^2
// undefined: the full score when every output equals its target, else 0.
double RSquaredScore(std::span<const double> outputs, const genome::CaseTable& cases) {
  const double r2 = RSquared(outputs, cases.targets, cases.weights);
  if (std::isnan(r2)) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      if (outputs[k] != cases.targets[k]) return 0.0;
    }
    return kScale;
  }
  return r2 > 0.0 ? kScale * r2 : 0.0;
}

double OneOverOnePlus(double error) { return kScale / (1.0 + error); }

double Score(std::span<const double> outputs, const genome::CaseTable& cases,
             const genome::RunParameters& params) {
  switch (params.fitnessMeasure) {
    case FitnessMeasure::kAbsolute:
    case FitnessMeasure::kRelative: return RangeScore(outputs, cases, params);
    case FitnessMeasure::kRmse:
      return OneOverOnePlus(std::sqrt(MeanSquaredError(outputs, cases.targets, cases.weights)));
    case FitnessMeasure::kMse:
      return OneOverOnePlus(MeanSquaredError(outputs, cases.targets, cases.weights));
    case FitnessMeasure::kMae:
      return OneOverOnePlus(MeanAbsoluteError(outputs, cases.targets, cases.weights));
    case FitnessMeasure::kR2: return RSquaredScore(outputs, cases);
    case FitnessMeasure::kHits: return Hits(outputs, cases, params.precision);
    case FitnessMeasure::kAccuracy:
    case FitnessMeasure::kLogical: return RightClasses(outputs, cases, params.threshold);
    case FitnessMeasure::kSensitivity:
      return SensitivityTimesSpecificity(outputs, cases, params.threshold);
  }
  return 0.0;
}

}  // namespace

double MaximumFitness(genome::FitnessMeasure measure, double selectionRange, int caseCount) {
  switch (measure) {
    case FitnessMeasure::kAbsolute:
    case FitnessMeasure::kRelative: return selectionRange * caseCount;
    case FitnessMeasure::kHits:
    case FitnessMeasure::kAccuracy:
    case FitnessMeasure::kLogical: return caseCount;
    default: return kScale;
  }
}

double ScoreByMeasure(std::span<const double> outputs, const genome::CaseTable& cases,
                      const genome::RunParameters& params) {
  const double fitness = Score(outputs, cases, params);
  // The wheel takes no NaN: an error that overflows or weights that sum to 0.
  return std::isnan(fitness) ? 0.0 : fitness;
}

bool SolvesEveryCase(std::span<const double> outputs, const genome::CaseTable& cases,
                     const genome::RunParameters& params) {
  const bool classes = genome::SortsIntoClasses(params.fitnessMeasure);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const double target = cases.targets[k];
    const bool met = classes
                         ? RightClass(target, outputs[k], params.threshold)
                         : WithinPrecision(DistanceOf(params.fitnessMeasure, target, outputs[k]),
                                           params.precision);
    if (!met) return false;
  }
  return true;
}

}  // namespace gep::selection
