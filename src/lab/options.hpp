#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "genome/experiment.hpp"

namespace gep::lab {

// Reads a whole decimal number from `low` to `high`: digits only, no sign or
// spaces. On failure returns nullopt and puts the reason in `error`.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t low,
                                              std::uint64_t high, std::string& error);

struct Shard {
  std::uint64_t index = 1;  // from 1
  std::uint64_t count = 1;
};

// Reads "I/K" with 1 <= I <= K.
std::optional<Shard> ParseShard(std::string_view text, std::string& error);

struct SeedRange {
  std::uint64_t first = 1;
  std::uint64_t count = 0;
};

// The I-th of K contiguous slices of `range`, as equal as possible: the first
// (count mod K) slices are one seed longer.
SeedRange ShardSlice(const SeedRange& range, const Shard& shard);

// --experiment FILE and each --set key=value, as typed.
struct ExperimentOptions {
  std::optional<std::string> file;
  std::vector<std::string> settings;
};

// Adds --experiment and the repeatable --set to a command.
void AddExperimentOptions(CLI::App& command, ExperimentOptions& options);

// The experiment the options state (the program's own without them), or
// nullopt after one line "gep-lab COMMAND: WHERE: KEY: REASON" on `err`.
std::optional<genome::Experiment> ResolveExperiment(const ExperimentOptions& options,
                                                    std::string_view command, std::ostream& err);

}  // namespace gep::lab
