#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "genome/experiment.hpp"

namespace gep::study {

// An experiment that cannot be run: where it was stated (the experiment file,
// or "--set"), the key and the reason. what() is "WHERE: KEY: REASON".
class ExperimentError : public std::runtime_error {
 public:
  ExperimentError(std::string source, std::string key, std::string reason);

  const std::string& source() const { return source_; }
  const std::string& key() const { return key_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string source_;
  std::string key_;
  std::string reason_;
};

// The experiment that `file` states (none: the program's own), with each
// "key=value" of `overrides` applied after it in order, so a later one wins.
// A value is TOML ("0.05", "[1, 2]", "\"+-*/\""); a string key also takes
// unquoted text as it stands. Keys left unstated keep the program's values;
// roulette_points defaults to 10 x population_size. The `cases` CSV is read
// relative to the file's folder (the working folder when set without a file).
// Throws ExperimentError for anything that cannot be run.
genome::Experiment LoadExperiment(const std::optional<std::filesystem::path>& file,
                                  std::span<const std::string> overrides);

// The symbols of a gene: the head and a tail of h * (A - 1) + 1 terminals,
// A the largest arity of the functions, so that any head can close.
int GeneLength(const genome::Experiment& experiment);

}  // namespace gep::study
