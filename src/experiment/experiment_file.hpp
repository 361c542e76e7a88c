#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The key under which weights given with data are refused (they fit only the
// measures that weigh).
inline constexpr std::string_view kGivenWeightsKey = "weights";

// What a caller gives besides a file and its settings: its own word for where
// the settings are stated (refusals name it, and with given data also those of
// keys left unstated), and data of its own in place of the keys that state
// cases.
struct GivenData {
  std::string settingsSource = "--set";
  // The training cases (CasesOfArrays); none: the keys state them. With them,
  // stating cases, target, points or weight_column is refused; test_fraction
  // splits them as it splits a file's.
  std::optional<genome::CaseTable> cases{};
  // Test cases of the same columns; none: test_cases or test_fraction decide.
  // With them, stating test_cases or test_fraction is refused.
  std::optional<genome::CaseTable> testCases{};
};

// LoadExperiment with the settings stated at `given.settingsSource` and the
// given data, checked as a case file's are; the same data given or read from
// a CSV make the same experiment.
Expected<Experiment> LoadExperiment(const std::optional<std::filesystem::path>& file,
                                    std::span<const std::string> overrides, const GivenData& given);

// The experiment a record states (ExperimentRecord): every key read and
// checked as LoadExperiment reads a file's, keys left out at their defaults;
// the terminals and their names in a case table without rows. The record's
// "digest" and "case_count" are the caller's to read. A refusal is stated at
// `where`, naming the key.
Expected<Experiment> ReadExperimentRecord(const nlohmann::json& record, const std::string& where);

}  // namespace gep::experiment
