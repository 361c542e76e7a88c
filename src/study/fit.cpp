/*
 * Turns a formula's outputs per case into fit figures (rmse, mae, r2 and, for class measures,
 * accuracy), writes them as plain text or a JSON object, and reads such an object back. The
 * kFigureFields table drives both FitJson and ReadFitJson, so names and order agree on writing and
 * reading. MeasureChromosome scores a chromosome and measures it on the training cases, then on
 * the test cases when the experiment has any.
 */
#include "study/fit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "genome/parameters.hpp"
#include "selection/errors.hpp"
#include "study/score.hpp"

namespace gep::study {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The figures every fit has, by the names an object gives them, in the order
// FitJson writes them; "accuracy" follows when the fit has one.
struct FigureField {
  std::string_view name;
  // A pointer to a member lets one loop read or set each figure of a Fit by its table row.
  double Fit::*member;
};
constexpr FigureField kFigureFields[] = {
    {"rmse", &Fit::rmse}, {"mae", &Fit::mae}, {"r2", &Fit::r2}};
constexpr std::string_view kAccuracy = "accuracy";

void AppendFigure(std::string& text, std::string_view name, double value, FigureWriter write) {
  fmt::format_to(std::back_inserter(text), "\"{}\":", name);
  // NaN and infinity both become null, and ReadFitJson reads null as NaN, so an infinite figure
  // comes back as NaN.
  if (std::isfinite(value)) {
    write(text, value);
  } else {
    text += "null";
  }
}

// A figure of an object: a number, or NaN for null; nothing when it is absent
// or neither.
std::optional<double> FigureOf(const nlohmann::json& object, std::string_view name) {
  const auto field = object.find(name);
  if (field == object.end()) return std::nullopt;
  // Null gives NaN while a missing field gives nothing, so the caller can refuse a missing figure
  // but accept a failed one.
  if (field->is_null()) return kNaN;
  if (!field->is_number()) return std::nullopt;
  return field->get<double>();
}

bool IsFigureName(std::string_view name) {
  return name == kAccuracy ||
         std::ranges::find(kFigureFields, name, &FigureField::name) != std::end(kFigureFields);
}

double ShareOfRightClasses(std::span<const double> outputs, const genome::CaseTable& cases,
                           double threshold) {
  const std::span<const double> weights = cases.weights;
  double right = 0.0;
  double all = 0.0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    // Without weights each case counts 1. With outputs 0.7 and 0.2, threshold 0.5 and targets 1
    // and 1, the predictions are 1 and 0, so right is 1, all is 2 and the share is 0.5.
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
  // A single NaN output fails the whole fit, and so do empty outputs. Accuracy is NaN only when
  // classes are asked for, so a failed fit has the same fields as a measured one.
  const bool failed = std::ranges::any_of(outputs, [](double v) { return std::isnan(v); });
  if (failed || outputs.empty()) {
    return {kNaN, kNaN, kNaN, classes ? std::optional<double>(kNaN) : std::nullopt};
  }
  Fit fit;
  // The rmse is the square root of the weighted mean squared error.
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

std::string FitJson(const Fit& fit, FigureWriter write) {
  std::string text = "{";
  for (const FigureField& field : kFigureFields) {
    // The text starts as "{" with size 1, so every figure after the first gets a leading comma.
    if (text.size() > 1) text += ',';
    AppendFigure(text, field.name, fit.*field.member, write);
  }
  if (fit.accuracy) {
    text += ',';
    AppendFigure(text, kAccuracy, *fit.accuracy, write);
  }
  return text + "}";
}

experiment::Expected<Fit> ReadFitJson(const nlohmann::json& object, OtherFields others) {
  const auto refuse = [](std::string reason) {
    return experiment::Refusal{std::nullopt, "", std::move(reason)};
  };
  if (!object.is_object()) return refuse("is not an object");
  Fit fit;
  for (const FigureField& field : kFigureFields) {
    const std::optional<double> value = FigureOf(object, field.name);
    if (!value) return refuse(fmt::format("has no number or null \"{}\"", field.name));
    fit.*field.member = *value;
  }
  // Checking for the key first keeps an absent accuracy empty. A present accuracy that is neither
  // a number nor null is refused.
  if (object.contains(kAccuracy)) {
    fit.accuracy = FigureOf(object, kAccuracy);
    if (!fit.accuracy) return refuse(fmt::format("has no number or null \"{}\"", kAccuracy));
  }
  // With kIgnored this check is skipped, so extra fields pass.
  if (others == OtherFields::kRefused) {
    for (const auto& field : object.items()) {
      if (!IsFigureName(field.key())) {
        return refuse(fmt::format("has the field \"{}\", which is no figure", field.key()));
      }
    }
  }
  return fit;
}

FitFigures MeasureChromosome(std::string_view symbols, const experiment::Experiment& experiment,
                             std::span<const double> constants) {
  const bool classes = genome::SortsIntoClasses(genome::FitnessMeasureNamed(experiment.fitness));
  const auto measure = [&](const experiment::Experiment& scored) {
    const ChromosomeScore score = ScoreChromosome(symbols, scored, constants);
    std::vector<double> outputs = score.linkedValues;
    // A chromosome that is not viable gets NaN for every output, so all of its figures come out
    // NaN.
    if (!score.viable) std::ranges::fill(outputs, kNaN);
    return MeasureFit(outputs, scored.cases, classes, experiment.threshold);
  };
  FitFigures figures{measure(experiment)};
  if (experiment.testCases.caseCount() > 0) {
    // The copy holds the test cases in place of the training cases, so scoring reads only the test
    // cases.
    experiment::Experiment test = experiment;
    test.cases = experiment.testCases;
    figures.test = measure(test);
  }
  return figures;
}

}  // namespace gep::study
