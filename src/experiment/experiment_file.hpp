#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"

namespace gep::experiment {

// The experiment that `file` states (none: the program's own), with each
// "key=value" of `overrides` applied after it in order, so a later one wins.
// A value is TOML ("0.05", "[1, 2]", "\"+-*/\""); a string key also takes
// unquoted text as it stands. Keys left unstated keep the program's values;
// roulette_points defaults to 10 x population_size. The `cases` CSV is read
// relative to the file's folder (the working folder when set without a file).
// Anything that cannot be run is refused, stated at the file or at "--set".
Expected<Experiment> LoadExperiment(const std::optional<std::filesystem::path>& file,
                                    std::span<const std::string> overrides);

// The experiment a record states (ExperimentRecord): every key read and
// checked as LoadExperiment reads a file's, keys left out at their defaults;
// the terminals and their names in a case table without rows. The record's
// "digest" and "case_count" are the caller's to read. A refusal is stated at
// `where`, naming the key.
Expected<Experiment> ReadExperimentRecord(const nlohmann::json& record, const std::string& where);

}  // namespace gep::experiment
