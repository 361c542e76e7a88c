#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "experiment/refusal.hpp"
#include "lab/options.hpp"

namespace gep::lab {

// Writes `text` to `file` under a temporary name renamed onto it when
// complete, or to `out` without a file. A file that cannot be written is
// refused at `option`.
experiment::Verdict WriteOutput(const std::optional<std::string>& file, const std::string& text,
                                std::string_view option, std::ostream& out);

// The options of `model` as typed.
struct ModelOptions {
  std::string results;
  std::string seed;
  std::optional<std::string> out{};
  ExperimentOptions experiment{};
};

// Writes the model of the seed's result line in the results file to --out
// (standard output without it). Returns 0, or 2 for bad input or an
// unwritable file.
int MakeModelFile(const ModelOptions& options, std::ostream& out, std::ostream& err);

// The options of `predict` as typed.
struct PredictOptions {
  std::string model;
  std::string data;
  std::optional<std::string> out{};
};

// Writes the data with the model's predictions to --out (standard output
// without it). Returns 0, or 2 for bad input or an unwritable file.
int Predict(const PredictOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gep::lab
