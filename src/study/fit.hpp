#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"
#include "genome/fitness_case.hpp"

namespace gep::study {

// How well a formula's outputs meet a set of cases, by the measures people
// quote: root mean squared error, mean absolute error and R^2, weighted when
// the cases carry weights; with classes, the share of cases of the right
// class. A formula that fails at some case (a value outside a function's
// domain) has every figure NaN: a result line writes them as null.
struct Fit {
  double rmse = 0.0;
  double mae = 0.0;
  double r2 = 0.0;
  std::optional<double> accuracy{};  // only for the class and logical measures

  bool operator==(const Fit&) const = default;
};

// The figures of `outputs` (one per case, NaN where the formula failed)
// against `cases`; `classes` adds the accuracy with class 1 at or above `threshold`.
Fit MeasureFit(std::span<const double> outputs, const genome::CaseTable& cases, bool classes,
               double threshold);

// "rmse 0.5, mae 0.25, r2 0.75" (and ", accuracy 1" for classes), each
// figure in the shortest form that reads back to it, "nan" where the formula failed.
std::string FitText(const Fit& fit);

// Appends a finite figure as a file writes its numbers: result lines as fmt
// formats a double, model files in the shortest text with -0 as "-0.0".
using FigureWriter = void (*)(std::string& text, double value);

// {"rmse":0.5,"mae":0.25,"r2":0.75}, with "accuracy" when the fit has one;
// each finite figure as `write` appends it, null for any other (JSON holds
// neither NaN nor infinity).
std::string FitJson(const Fit& fit, FigureWriter write);

// Whether an object of figures may hold other fields: result lines pass them
// by, model files refuse them.
enum class OtherFields { kIgnored, kRefused };

// The figures of an object FitJson wrote, null read as NaN and "accuracy"
// only when the object has it; otherwise a refusal (no place, no key) whose
// reason says why: "is not an object", "has no number or null \"rmse\"" or
// "has the field \"x\", which is no figure".
experiment::Expected<Fit> ReadFitJson(const nlohmann::json& object, OtherFields others);

// The figures of the best chromosome of a run of `experiment` (its symbols and
// its constants, gene by gene) on its training cases and, when it has them,
// its test cases.
struct FitFigures {
  Fit train;
  std::optional<Fit> test{};
};
FitFigures MeasureChromosome(std::string_view symbols, const experiment::Experiment& experiment,
                             std::span<const double> constants = {});

}  // namespace gep::study
