#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"

namespace gep::lab {

// Writes "gep-lab COMMAND: TEXT" as one line on `err`, control bytes of the
// text escaped as gep shows them (ESC as \x1b, NUL as \x00), so that no
// input can drive the terminal or cut the line short.
void WriteMessage(std::string_view command, std::string_view text, std::ostream& err);

// Writes the refusal as one line "gep-lab COMMAND: TEXT" on `err`; returns
// the exit status of every refusal, 2. The one place a refusal is printed.
int Refuse(std::string_view command, const experiment::Refusal& refusal, std::ostream& err);

// Reads a whole decimal number from `low` to `high`: digits only, no sign or
// spaces. A refusal is stated at `option`.
experiment::Expected<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t low,
                                                     std::uint64_t high, std::string_view option);

// The most threads an option may ask for.
inline constexpr int kMostThreads = 4096;

// Reads a number of threads as --jobs takes it: a whole number from 0 (every
// core) to kMostThreads, refused as `option`.
experiment::Expected<int> ParseThreadCount(std::string_view text, std::string_view option);

struct Shard {
  std::uint64_t index = 1;  // from 1
  std::uint64_t count = 1;
};

// Reads "I/K" with 1 <= I <= K, refused as --shard.
experiment::Expected<Shard> ParseShard(std::string_view text);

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

// The experiment the options state (the program's own without them).
experiment::Expected<experiment::Experiment> ResolveExperiment(const ExperimentOptions& options);

}  // namespace gep::lab
