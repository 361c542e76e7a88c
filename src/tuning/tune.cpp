// The solver is Eigen's Levenberg-Marquardt (unsupported/Eigen/LevenbergMarquardt,
// the MINPACK algorithm). Eigen is header-only and packaged, and a dense solver
// is all a chromosome needs: a few dozen constants at most, against as many
// residuals as cases. It runs on one thread with no randomness, so a result is
// the same bits every time. Ceres would bring sparse solvers, threads and a
// shared library with its own dependencies, for nothing this problem uses.
#include "tuning/tune.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "tuning/constant_model.hpp"

namespace gep::tuning {

namespace {

using Eigen::Index;

std::span<double> SpanOf(Eigen::VectorXd& vector) {
  return {vector.data(), static_cast<std::size_t>(vector.size())};
}

std::span<const double> SpanOf(const Eigen::VectorXd& vector) {
  return {vector.data(), static_cast<std::size_t>(vector.size())};
}

// Residuals (value - target) and their Jacobian, for the solver.
class Residuals : public Eigen::DenseFunctor<double> {
 public:
  Residuals(const ConstantModel& model, const genome::CaseTable& cases)
      : DenseFunctor(model.parameterCount(), model.caseCount()), model_(model), cases_(cases) {}

  // A trial point where the chromosome is rejected looks infinitely bad, so
  // the solver turns the step down and tries a shorter one.
  int operator()(const InputType& parameters, ValueType& residuals) const {
    if (!model_.Evaluate(SpanOf(parameters), SpanOf(residuals), {})) {
      residuals.setConstant(std::numeric_limits<double>::infinity());
      return 0;
    }
    for (Index k = 0; k < residuals.size(); ++k) {
      residuals[k] -= cases_.targets[static_cast<std::size_t>(k)];
    }
    return 0;
  }

  // The solver only asks at points it accepted, where every value is finite;
  // a partial that is not (sqrt at 0) stops it there.
  int df(const InputType& parameters, JacobianType& jacobian) const {
    Eigen::VectorXd chromosomeValues(values());
    const std::span<double> entries{jacobian.data(), static_cast<std::size_t>(jacobian.size())};
    return model_.Evaluate(SpanOf(parameters), SpanOf(chromosomeValues), entries) ? 0 : -1;
  }

 private:
  const ConstantModel& model_;
  const genome::CaseTable& cases_;
};

// The sum of squared residuals, or nothing when a value is not finite.
std::optional<double> SquaredError(const Residuals& residuals, const Eigen::VectorXd& parameters) {
  Eigen::VectorXd values(residuals.values());
  residuals(parameters, values);
  double sum = 0.0;
  for (const double value : values) sum += value * value;
  if (!std::isfinite(sum)) return std::nullopt;
  return sum;
}

Eigen::VectorXd Minimize(Residuals& residuals, Eigen::VectorXd parameters, int iterations) {
  using Eigen::LevenbergMarquardtSpace::NotStarted;
  using Eigen::LevenbergMarquardtSpace::Running;
  Eigen::LevenbergMarquardt<Residuals> solver(residuals);
  if (solver.minimizeInit(parameters) != NotStarted) return parameters;
  for (int step = 0; step < iterations; ++step) {
    if (solver.minimizeOneStep(parameters) != Running) break;
  }
  return parameters;
}

}  // namespace

TuningResult Tune(const TunableChromosome& chromosome, const genome::CaseTable& cases,
                  const TuningSettings& settings) {
  TuningResult unchanged{chromosome.constants, false};
  const ConstantModel model(chromosome, cases);
  // The solver needs at least as many cases as constants.
  if (model.parameterCount() == 0 || model.parameterCount() > model.caseCount() ||
      settings.iterations <= 0) {
    return unchanged;
  }
  Residuals residuals(model, cases);
  const std::vector<double> starting = model.StartingParameters();
  const Eigen::VectorXd start =
      Eigen::Map<const Eigen::VectorXd>(starting.data(), static_cast<Index>(starting.size()));
  const std::optional<double> before = SquaredError(residuals, start);
  if (!before) return unchanged;
  const Eigen::VectorXd tuned = Minimize(residuals, start, settings.iterations);
  const std::optional<double> after = SquaredError(residuals, tuned);
  if (!after || !(*after < *before)) return unchanged;
  return {model.ConstantsWith(SpanOf(tuned)), true};
}

}  // namespace gep::tuning
