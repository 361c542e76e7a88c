#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lab/options.hpp"
#include "lab/progress.hpp"

namespace gep::lab {

// The options of `run` as typed; the command checks them.
struct RunOptions {
  std::string seed;
  std::optional<std::string> report;
  ExperimentOptions experiment{};
  std::optional<std::string> modelOut{};
  std::string jobs = "0";  // threads of the run; 0: every core
};

// One run as the program makes it with this seed: the report appended to
// --report (none without it), the generation lines, then one summary line;
// with --model-out, the best chromosome's model written to that file.
// Returns 0, 1 when a buffer could not be created, 2 for bad input or a
// report that lost lines.
int RunSeed(const RunOptions& options, std::ostream& out, std::ostream& err);

// The options of `batch` as typed.
struct BatchOptions {
  std::string runs;
  std::string firstSeed = "1";
  std::optional<std::string> shard{};
  std::string jobs = "0";
  std::string threadsPerRun = "1";
  std::optional<std::string> out{};
  bool force = false;
  bool resume = false;
  Progress::Style progress = Progress::Style::kQuiet;
  ExperimentOptions experiment{};
};

// Runs every seed of the range (or of its shard) on worker threads, writes
// the results in seed order to --out and the summary to `out`; with --resume,
// only the seeds an interrupted batch's partial file lacks. SIGINT and SIGTERM
// stop it after the generation in hand, with the finished runs written. Returns
// 0, 1 when a buffer could not be created, 2 for bad input or an unwritable
// file, 128 + the signal's number when a signal stopped it.
int Batch(const BatchOptions& options, std::ostream& out, std::ostream& err);

// The summary of the results in `files`, with a warning on `err` for repeated
// and missing seeds. Returns 0, 1 when seeds were repeated or missing (the
// summary is still written), 2 for an unreadable or malformed file or results
// of different experiments.
int Summarize(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace gep::lab
