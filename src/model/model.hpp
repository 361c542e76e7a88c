#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
  // The experiment's resolved keys, its terminals and their names; its cases
  // hold no rows (a model does not carry its data).
  experiment::Experiment experiment;
  std::string chromosome;         // one symbol per position
  std::vector<double> constants;  // gene by gene, constants per gene of each
  std::string formula;
  study::Fit train;
  std::optional<study::Fit> test{};
};

// The model as its JSON file holds it, one object, ending with a line end.
std::string ModelText(const Model& model);

// Reads a text written by ModelText; a refusal names `name` (the file), the
// key and the reason.
experiment::Expected<Model> ParseModel(std::string_view text, const std::string& name);

// Reads a model file as ParseModel reads its text.
experiment::Expected<Model> ReadModelFile(const std::filesystem::path& path);

}  // namespace gep::model
