#include "study/fit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "genome/parameters.hpp"
#include "selection/errors.hpp"
#include "study/score.hpp"

namespace gep::study {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double ShareOfRightClasses(std::span<const double> outputs, const genome::CaseTable& cases,
                           double threshold) {
  const std::span<const double> weights = cases.weights;
  double right = 0.0;
  double all = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const double weight = weights.empty() ? 1.0 : weights[k];
    const double predicted = outputs[k] >= threshold ? 1.0 : 0.0;
    if (predicted == cases.targets[k]) right += weight;
    all += weight;
  }
  return right / all;
}

}  // namespace

Fit MeasureFit(std::span<const double> outputs, const genome::CaseTable& cases, bool classes,
               double threshold) {
  const bool failed = std::ranges::any_of(outputs, [](double v) { return std::isnan(v); });
  if (failed || outputs.empty()) {
    return {kNaN, kNaN, kNaN, classes ? std::optional<double>(kNaN) : std::nullopt};
  }
  Fit fit;
  fit.rmse = std::sqrt(selection::MeanSquaredError(outputs, cases.targets, cases.weights));
  fit.mae = selection::MeanAbsoluteError(outputs, cases.targets, cases.weights);
  fit.r2 = selection::RSquared(outputs, cases.targets, cases.weights);
  if (classes) fit.accuracy = ShareOfRightClasses(outputs, cases, threshold);
  return fit;
}

std::string FitText(const Fit& fit) {
  std::string text = fmt::format("rmse {}, mae {}, r2 {}", fit.rmse, fit.mae, fit.r2);
  if (fit.accuracy) text += fmt::format(", accuracy {}", *fit.accuracy);
  return text;
}

FitFigures MeasureChromosome(std::string_view symbols, const experiment::Experiment& experiment,
                             std::span<const double> constants) {
  const bool classes = genome::SortsIntoClasses(genome::FitnessMeasureNamed(experiment.fitness));
  const auto measure = [&](const experiment::Experiment& scored) {
    const ChromosomeScore score = ScoreChromosome(symbols, scored, constants);
    std::vector<double> outputs = score.linkedValues;
    if (!score.viable) std::ranges::fill(outputs, kNaN);
    return MeasureFit(outputs, scored.cases, classes, experiment.threshold);
  };
  FitFigures figures{measure(experiment)};
  if (experiment.testCases.caseCount() > 0) {
    experiment::Experiment test = experiment;
    test.cases = experiment.testCases;
    figures.test = measure(test);
  }
  return figures;
}

}  // namespace gep::study
