/*
 * Turns a chromosome's outputs into a larger-is-better fitness by the run's measure, along two
 * routes that add the same terms per case. Score and ScoreByMeasure score the whole case table in
 * one call. BlockScoring is built once from the table and takes the cases a block at a time. Add
 * folds each block, starting at firstCase, into one chromosome's MeasureSums, and Fitness then
 * turns those sums into the figure. MaximumFitness gives the top score each measure can reach, and
 * SolvesEveryCase says whether every case is met.
 */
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
  // A target of 50 and an output of 45 give 100 x 5 / 50 = 10 percent.
  return 100.0 * std::fabs(target - output) / std::fabs(target);
}

double DistanceOf(FitnessMeasure measure, double target, double output) {
  // Every measure except the relative one uses the plain absolute difference here.
  return measure == FitnessMeasure::kRelative ? RelativeDistance(target, output)
                                              : AbsoluteDistance(target, output);
}

// "Not above" the precision, as the absolute kernel has it: an unordered
// distance is a hit.
bool WithinPrecision(double distance, double precision) { return !(distance > precision); }

bool RightClass(double target, double output, double threshold) {
  // A target of exactly 1.0 is class 1, and every other target is class 0. An output at or above
  // the threshold says class 1, so with a threshold of 0.5 an output of 0.7 is right for target 1
  // and wrong for target 0.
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
    // Hits always use the absolute distance, whatever the measure. Each case counts 1 and ignores
    // the weights.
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
    // Any target other than 1.0 counts as a negative case.
    if (cases.targets[k] == 1.0) {
      positives += 1.0;
      truePositives += right ? 1.0 : 0.0;
    } else {
      negatives += 1.0;
      trueNegatives += right ? 1.0 : 0.0;
    }
  }
  // With 8 positives of which 6 are right and 2 negatives of which 1 is right, the score is 1000 x
  // 0.75 x 0.5 = 375. A class with no cases makes its share 0 / 0, a NaN that ScoreByMeasure turns
  // into 0.
  return kScale * (truePositives / positives) * (trueNegatives / negatives);
}

// 1000 R^2, nothing below R^2 = 0. Targets that do not vary leave R^2
// undefined: the full score when every output equals its target, else 0.
double RSquaredScore(std::span<const double> outputs, const genome::CaseTable& cases) {
  const double r2 = RSquared(outputs, cases.targets, cases.weights);
  if (std::isnan(r2)) {
    // Exact equality, with no precision allowed, decides the score when R squared is undefined.
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      if (outputs[k] != cases.targets[k]) return 0.0;
    }
    return kScale;
  }
  // A negative R squared scores 0, and an R squared of 0.5 scores 500.
  return r2 > 0.0 ? kScale * r2 : 0.0;
}

// An error of 0 scores the full 1000, an error of 1 scores 500, and the score falls toward 0 as
// the error grows.
double OneOverOnePlus(double error) { return kScale / (1.0 + error); }

// Each output within the precision of its target (in percent of the target
// for the relative measure), or of its target's class.
bool MeetsEveryCase(std::span<const double> outputs, std::span<const double> targets,
                    const genome::RunParameters& params) {
  // Class measures check only the class. All others check the distance, which is relative only for
  // the relative measure and absolute otherwise. An empty span meets every case.
  const bool classes = genome::SortsIntoClasses(params.fitnessMeasure);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const double target = targets[k];
    const bool met = classes
                         ? RightClass(target, outputs[k], params.threshold)
                         : WithinPrecision(DistanceOf(params.fitnessMeasure, target, outputs[k]),
                                           params.precision);
    if (!met) return false;
  }
  return true;
}

double Score(std::span<const double> outputs, const genome::CaseTable& cases,
             const genome::RunParameters& params) {
  switch (params.fitnessMeasure) {
    case FitnessMeasure::kAbsolute:
    case FitnessMeasure::kRelative: return RangeScore(outputs, cases, params);
    case FitnessMeasure::kRmse:
      // The square root is taken before the mapping, so an RMSE of 3 scores 1000 / 4 = 250.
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
  // Reached only for a measure value that none of the cases above covers.
  return 0.0;
}

}  // namespace

BlockScoring::BlockScoring(const genome::CaseTable& cases, const genome::RunParameters& params)
    : cases_(cases), params_(params), weightSum_(WeightSum(cases.weights, cases.targets.size())) {
  if (params.fitnessMeasure == FitnessMeasure::kR2) {
    // Only R squared reads the target spread. A NaN spread here marks targets that do not vary.
    targetSpread_ = TargetSpread(cases.targets, cases.weights);
  }
  for (const double target : cases.targets) {
    if (target == 1.0) {
      positives_ += 1.0;
    } else {
      negatives_ += 1.0;
    }
  }
}

// Each case as RangeScore, SquaredErrorSum, MeanAbsoluteError, Hits,
// RightClasses and SensitivityTimesSpecificity add it.
void BlockScoring::AddSums(std::span<const double> outputs, std::size_t firstCase,
                           MeasureSums& sums) const {
  // Targets and weights are offset to the block's first case, so k indexes within the block. An
  // empty weight span stays empty, so WeightOf keeps giving 1.
  const std::span<const double> targets = std::span(cases_.targets).subspan(firstCase);
  const std::span<const double> weights =
      cases_.weights.empty() ? cases_.weights : std::span(cases_.weights).subspan(firstCase);
  const double range = params_.selectionRange;
  // The running sum is worked in a local and stored back into sums once, after the loop.
  double sum = sums.sum;
  switch (params_.fitnessMeasure) {
    case FitnessMeasure::kAbsolute:
    case FitnessMeasure::kRelative:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        const double distance = DistanceOf(params_.fitnessMeasure, targets[k], outputs[k]);
        const double counted =
            distance > range ? range
                             : (WithinPrecision(distance, params_.precision) ? 0.0 : distance);
        sum += range - counted;
      }
      break;
    case FitnessMeasure::kRmse:
    case FitnessMeasure::kMse:
    // R squared keeps the same weighted squared error sum as MSE. Fitness divides it by the target
    // spread instead of the weight sum.
    case FitnessMeasure::kR2:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        const double error = targets[k] - outputs[k];
        sum += WeightOf(weights, k) * (error * error);
      }
      break;
    case FitnessMeasure::kMae:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        sum += WeightOf(weights, k) * std::fabs(targets[k] - outputs[k]);
      }
      break;
    case FitnessMeasure::kHits:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (WithinPrecision(AbsoluteDistance(targets[k], outputs[k]), params_.precision)) {
          sum += 1.0;
        }
      }
      break;
    case FitnessMeasure::kAccuracy:
    case FitnessMeasure::kLogical:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (RightClass(targets[k], outputs[k], params_.threshold)) sum += 1.0;
      }
      break;
    case FitnessMeasure::kSensitivity:
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        const double right = RightClass(targets[k], outputs[k], params_.threshold) ? 1.0 : 0.0;
        if (targets[k] == 1.0) {
          sum += right;
        } else {
          // For sensitivity, sum counts the right class-1 cases and negativeSum the right class-0
          // cases.
          sums.negativeSum += right;
        }
      }
      break;
  }
  sums.sum = sum;
}

void BlockScoring::Add(std::span<const double> outputs, std::size_t firstCase,
                       MeasureSums& sums) const {
  AddSums(outputs, firstCase, sums);
  // Once a block misses a case the flag stays false, and later blocks skip the check.
  if (sums.meetsEveryCase) {
    sums.meetsEveryCase =
        MeetsEveryCase(outputs, std::span(cases_.targets).subspan(firstCase), params_);
  }
  // Only R squared tracks exact equality, which Fitness needs when the targets do not vary.
  if (params_.fitnessMeasure == FitnessMeasure::kR2 && sums.equalsEveryCase) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      if (outputs[k] != cases_.targets[firstCase + k]) sums.equalsEveryCase = false;
    }
  }
}

double BlockScoring::Fitness(const MeasureSums& sums) const {
  double fitness = sums.sum;
  switch (params_.fitnessMeasure) {
    // A sum of 36 over a weight sum of 4 gives an RMSE of 3 and a fitness of 250.
    case FitnessMeasure::kRmse: fitness = OneOverOnePlus(std::sqrt(sums.sum / weightSum_)); break;
    case FitnessMeasure::kMse:
    case FitnessMeasure::kMae: fitness = OneOverOnePlus(sums.sum / weightSum_); break;
    case FitnessMeasure::kR2: {
      // A NaN spread passes through as NaN, so the branch below picks the exact-equality score.
      const double r2 = std::isnan(targetSpread_) ? targetSpread_ : 1.0 - sums.sum / targetSpread_;
      if (std::isnan(r2)) {
        fitness = sums.equalsEveryCase ? kScale : 0.0;
      } else {
        fitness = r2 > 0.0 ? kScale * r2 : 0.0;
      }
      break;
    }
    case FitnessMeasure::kSensitivity:
      fitness = kScale * (sums.sum / positives_) * (sums.negativeSum / negatives_);
      break;
    // The range, hits and class-count measures use the sum as it stands.
    default: break;
  }
  // Any NaN left, such as 0 / 0 for a class with no cases, becomes 0.
  return std::isnan(fitness) ? 0.0 : fitness;
}

double MaximumFitness(genome::FitnessMeasure measure, double selectionRange, int caseCount) {
  switch (measure) {
    case FitnessMeasure::kAbsolute:
    // The top score is every case at the full range, so a range of 10 over 20 cases gives 200.
    case FitnessMeasure::kRelative: return selectionRange * caseCount;
    case FitnessMeasure::kHits:
    case FitnessMeasure::kAccuracy:
    case FitnessMeasure::kLogical: return caseCount;
    // Every measure mapped onto the scale tops out at 1000.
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
  // Solving is judged case by case through MeetsEveryCase, apart from the fitness figure.
  return MeetsEveryCase(outputs, cases.targets, params);
}

}  // namespace gep::selection
