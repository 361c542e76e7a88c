#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "experiment/experiment.hpp"
#include "lab/options.hpp"
#include "study/result.hpp"

namespace gep::lab {

// Why a run of a range of seeds has no result.
struct SeedFailure {
  enum class Cause {
    kOutOfMemory,    // a buffer could not be created
    kNothingScores,  // the experiment gives nothing a score
    kStopped,        // the stop flag was set
  };
  Cause cause = Cause::kOutOfMemory;
  std::string message;  // "seed S: ..."; empty when stopped
};

// How each seed is run: the experiment, whether its result carries a
// formula, a flag that stops the runs (nullptr: never): once it is set no
// further seed starts and a running one ends after its current generation;
// and the threads each run may split its work over, at least 1.
struct SeedRun {
  const experiment::Experiment& experiment;
  bool withFormula = false;
  const std::atomic<bool>* stop = nullptr;
  int threadsPerRun = 1;
};

// A run's result, or why it has none.
struct SeedOutcome {
  study::RunResult result;
  std::optional<SeedFailure> failure;
};

// The run of one seed as a batch makes it: no report, the result with its
// figures.
SeedOutcome RunSeedQuietly(std::uint32_t seed, const SeedRun& seedRun);

using ResultTaker = std::function<void(const study::RunResult&)>;

// Runs every seed of `seeds` on `jobs` workers (0: every core) and hands the
// results to `take` in seed order, on one thread at a time, so the output is
// the same for any number of workers. Returns the failure of the first run, in
// seed order, that has no result; no later result is taken then.
std::optional<SeedFailure> RunSeeds(const SeedRange& seeds, int jobs, const SeedRun& seedRun,
                                    const ResultTaker& take);

}  // namespace gep::lab
