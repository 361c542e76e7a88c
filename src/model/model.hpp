#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"
#include "study/fit.hpp"

namespace gep::model {

// A found formula kept for use outside a study: everything needed to compute
// it again on new data, bit for bit as its run did, and to say where it came
// from and how well it fits.
struct Model {
  std::uint32_t seed = 0;
  std::string digest;  // of the experiment the run searched
  int caseCount = 0;   // the training cases the run saw
  // The experiment's resolved keys, its terminals and their names; its cases
  // hold no rows (a model does not carry its data).
  experiment::Experiment experiment;
  std::string chromosome;         // one symbol per position
  std::vector<double> constants;  // gene by gene, constants per gene of each
  std::string formula;
  study::Fit train;
  std::optional<study::Fit> test{};
};

// The model of a run's best chromosome and its constants (gene by gene) in
// `experiment`, cases included: the figures are measured on them.
Model MakeModel(std::uint32_t seed, const experiment::Experiment& experiment,
                std::string_view chromosome, std::span<const double> constants);

// The model of a result line (study::ParseResultLine) and its experiment's
// record. The figures are the line's; a line without them has them measured
// on `stated`, which must be the line's experiment (the same digest). A
// refusal is stated at `where`.
experiment::Expected<Model> ModelOfResultLine(std::string_view line, const std::string& where,
                                              const experiment::Experiment& stated);

// The model as its JSON file holds it, one object, ending with a line end.
std::string ModelText(const Model& model);

// Reads a text written by ModelText; a refusal names `name` (the file), the
// key and the reason.
experiment::Expected<Model> ParseModel(std::string_view text, const std::string& name);

// Reads a model file as ParseModel reads its text.
experiment::Expected<Model> ReadModelFile(const std::filesystem::path& path);

}  // namespace gep::model
