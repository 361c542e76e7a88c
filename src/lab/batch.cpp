#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "experiment/experiment.hpp"
#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/result_file.hpp"
#include "lab/study_commands.hpp"
#include "run/start.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

namespace {

// Runs in flight per worker: enough to keep every worker busy while the
// output stage waits for the next seed in order.
constexpr std::size_t kTokensPerWorker = 16;

// The checked options; nothing is run or written before all of them pass.
struct BatchSettings {
  SeedRange seeds;
  int jobs = 0;  // 0: every core
  experiment::Experiment experiment;
};

experiment::Expected<BatchSettings> CheckOptions(const BatchOptions& options) {
  const auto runs = ParseWholeNumber(options.runs, 1, UINT32_MAX + std::uint64_t{1}, "--runs");
  if (!runs) return runs.refusal();
  const auto firstSeed = ParseWholeNumber(options.firstSeed, 0, UINT32_MAX, "--first-seed");
  if (!firstSeed) return firstSeed.refusal();
  if (*firstSeed + *runs - 1 > UINT32_MAX) {
    return experiment::Refusal{
        "--runs", "",
        fmt::format("the last seed, {} + {} - 1, passes 4294967295", *firstSeed, *runs)};
  }
  const auto jobs = ParseWholeNumber(options.jobs, 0, 4096, "--jobs");
  if (!jobs) return jobs.refusal();
  BatchSettings settings{{*firstSeed, *runs}, static_cast<int>(*jobs), {}};
  if (options.shard) {
    const auto shard = ParseShard(*options.shard);
    if (!shard) return shard.refusal();
    settings.seeds = ShardSlice(settings.seeds, *shard);
  }
  auto experiment = ResolveExperiment(options.experiment);
  if (!experiment) return experiment.refusal();
  const int workers = *jobs > 0 ? static_cast<int>(*jobs) : tbb::this_task_arena::max_concurrency();
  const auto runsAtOnce = static_cast<int>(std::min<std::uint64_t>(
      settings.seeds.count, static_cast<std::uint64_t>(std::max(workers, 1))));
  if (auto tooLarge = CheckRunsFit(*experiment, runsAtOnce)) return std::move(*tooLarge);
  settings.experiment = std::move(*experiment);
  return settings;
}

// A result file that cannot be made or written: "--out: FILE REASON".
experiment::Refusal OutRefusal(const std::string& file, const std::string& reason) {
  return {"--out", "", file + ' ' + reason};
}

// Why a batch stopped before its last seed, and its exit status.
struct BatchFailure {
  std::string message;
  int status = 1;
};

// A run's result, or why it has none: a buffer it could not create, or an
// experiment in which nothing scores.
struct SeedOutcome {
  study::RunResult result;
  std::optional<BatchFailure> failure;
};

// How each seed of a batch is run: the experiment, and whether its result
// carries a formula.
struct SeedRun {
  const experiment::Experiment& experiment;
  bool withFormula = false;
};

SeedOutcome RunSeedQuietly(std::uint32_t seed, const SeedRun& seedRun) {
  study::RunResult unfinished;
  unfinished.seed = seed;
  try {
    const run::RunSummary summary = run::RunQuietly(seed, seedRun.experiment);
    if (summary.ending == run::Ending::kNothingScores) {
      return {unfinished, BatchFailure{run::NothingScoresMessage(seed), 2}};
    }
    study::RunResult result =
        study::MakeRunResult(seed, summary, seedRun.withFormula, seedRun.experiment.cases.Names());
    study::AddFigures(result, seedRun.experiment);
    return {std::move(result), std::nullopt};
  } catch (const genome::OutOfMemory& failure) {
    return {unfinished,
            BatchFailure{
                fmt::format("seed {}: Error! No memory for {}!!", seed, failure.bufferName()), 1}};
  } catch (const std::bad_alloc&) {
    return {unfinished, BatchFailure{fmt::format("out of memory: the run of seed {}", seed), 1}};
  }
}

using ResultTaker = std::function<void(const study::RunResult&)>;

// Runs a range of seeds on worker threads and hands the results over in seed
// order. TBB moves items and serial stages from thread to thread inside its
// own library, where the thread sanitizer cannot see the ordering; so results
// travel through slots under a lock and each serial stage holds a lock of its
// own, which makes every hand-over visible to it. A lock is held only for a
// move or a counter step, a tiny part of a run.
class SeedPipeline {
 public:
  SeedPipeline(const SeedRange& seeds, const SeedRun& seedRun, std::size_t tokens)
      : next_(seeds.first), end_(seeds.first + seeds.count), seedRun_(seedRun), slots_(tokens) {}

  // Returns the failure of the first run, in seed order, that has no result;
  // no later result is taken then.
  std::optional<BatchFailure> Run(const ResultTaker& take) {
    // Seeds enter in order, runs go in parallel, results leave in seed
    // order: the file and the summary are the same for any number of workers.
    tbb::parallel_pipeline(slots_.size(),
                           tbb::make_filter<void, std::uint32_t>(
                               tbb::filter_mode::serial_in_order,
                               [this](tbb::flow_control& control) { return NextSeed(control); }) &
                               tbb::make_filter<std::uint32_t, std::uint32_t>(
                                   tbb::filter_mode::parallel,
                                   [this](std::uint32_t seed) { return RunAndDeposit(seed); }) &
                               tbb::make_filter<std::uint32_t, void>(
                                   tbb::filter_mode::serial_in_order,
                                   [this, &take](std::uint32_t seed) { Withdraw(seed, take); }));
    // Orders whatever the caller reads next after the last output stage.
    const std::lock_guard lock(outputMutex_);
    return failure_;
  }

 private:
  std::uint32_t NextSeed(tbb::flow_control& control) {
    const std::lock_guard lock(inputMutex_);
    if (next_ == end_ || failed_) {
      control.stop();
      return 0;
    }
    return static_cast<std::uint32_t>(next_++);
  }

  // At most slots_.size() seeds are in flight and they leave in order, so
  // consecutive seeds never meet in one slot.
  std::optional<SeedOutcome>& Slot(std::uint32_t seed) { return slots_[seed % slots_.size()]; }

  std::uint32_t RunAndDeposit(std::uint32_t seed) {
    SeedOutcome outcome = RunSeedQuietly(seed, seedRun_);
    const std::lock_guard lock(slotsMutex_);
    assert(!Slot(seed).has_value());
    Slot(seed) = std::move(outcome);
    return seed;
  }

  void Withdraw(std::uint32_t seed, const ResultTaker& take) {
    std::optional<SeedOutcome> outcome;
    {
      const std::lock_guard lock(slotsMutex_);
      assert(Slot(seed).has_value());
      outcome.swap(Slot(seed));
    }
    const std::lock_guard lock(outputMutex_);
    if (failure_) return;
    if (outcome->failure) {
      failure_ = std::move(outcome->failure);
      failed_ = true;
      return;
    }
    take(outcome->result);
  }

  std::uint64_t next_;
  const std::uint64_t end_;
  const SeedRun seedRun_;
  std::vector<std::optional<SeedOutcome>> slots_;
  std::atomic<bool> failed_ = false;  // set by the output stage, read by the input stage
  std::optional<BatchFailure> failure_;
  std::mutex inputMutex_;
  std::mutex slotsMutex_;
  std::mutex outputMutex_;
};

// Runs every seed of `seeds` on `jobs` workers (0: every core).
std::optional<BatchFailure> RunSeeds(const SeedRange& seeds, int jobs, const SeedRun& seedRun,
                                     const ResultTaker& take) {
  tbb::task_arena arena(jobs > 0 ? jobs : tbb::task_arena::automatic);
  SeedPipeline pipeline(seeds, seedRun,
                        kTokensPerWorker * static_cast<std::size_t>(arena.max_concurrency()));
  std::optional<BatchFailure> failure;
  arena.execute([&] { failure = pipeline.Run(take); });
  return failure;
}

}  // namespace

int Batch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  const auto settings = CheckOptions(options);
  if (!settings) return Refuse("batch", settings.refusal(), err);
  std::unique_ptr<ResultFile> resultFile;
  std::string error;
  if (options.out) {
    resultFile = ResultFile::Create(*options.out, options.force, error);
    if (!resultFile) return Refuse("batch", OutRefusal(*options.out, error), err);
  }
  const experiment::Experiment& experiment = settings->experiment;
  study::StudySummary summary =
      study::StudySummary::For(experiment.populationSize, experiment.generations);
  // Every line records the experiment; its text is made once.
  const std::string record = study::ExperimentRecordText(experiment);
  const SeedRun seedRun{experiment, resultFile != nullptr};
  Progress progress(err, settings->seeds.count, options.progress);
  const auto failure =
      RunSeeds(settings->seeds, settings->jobs, seedRun, [&](const study::RunResult& result) {
        summary.Add(result);
        if (resultFile) {
          resultFile->stream() << study::FormatResultLine(result, record) << '\n';
        }
        progress.Update(summary.runs);
      });
  progress.Finish(summary.runs);
  if (failure) {
    // A buffer that could not be created is no refusal: status 1.
    if (failure->status != 2) {
      err << "gep-lab batch: " << failure->message << '\n';
      return failure->status;
    }
    return Refuse("batch", {std::nullopt, "", failure->message}, err);
  }
  if (resultFile && !resultFile->Commit(error)) {
    return Refuse("batch", OutRefusal(*options.out, error), err);
  }
  out << study::FormatSummary(summary);
  out << fmt::format("Runs per second: {:.0f}\n", progress.Rate(summary.runs));
  out.flush();
  return 0;
}

void AddBatchCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "batch", "Run many seeds on every core, without reports, and summarise the study");
  auto options = std::make_shared<BatchOptions>();
  auto shard = std::make_shared<std::string>();
  auto outFile = std::make_shared<std::string>();
  auto quiet = std::make_shared<bool>(false);
  command->add_option("--runs", options->runs, "Number of runs N")->type_name("N")->required();
  command->add_option("--first-seed", options->firstSeed, "First seed S (default 1)")
      ->type_name("S");
  auto* shardOption = command->add_option(
      "--shard", *shard, "Take slice I of K equal contiguous slices of the seeds, as I/K");
  shardOption->type_name("I/K");
  command->add_option("--jobs", options->jobs, "Worker threads (default, or 0: every core)")
      ->type_name("J");
  auto* outOption =
      command->add_option("--out", *outFile, "Write one JSON line per run to this file");
  outOption->type_name("FILE");
  command->add_flag("--force", options->force, "Replace an existing --out file");
  command->add_flag("--quiet", *quiet, "Show no progress on standard error");
  AddExperimentOptions(*command, options->experiment);
  command->callback([&status, options, shard, outFile, quiet, shardOption, outOption] {
    if (shardOption->count() > 0) options->shard = *shard;
    if (outOption->count() > 0) options->out = *outFile;
    options->progress = *quiet                    ? Progress::Style::kQuiet
                        : ::isatty(STDERR_FILENO) ? Progress::Style::kBar
                                                  : Progress::Style::kLines;
    status = GuardMemory("batch", "the study's results", std::cerr,
                         [&] { return Batch(*options, std::cout, std::cerr); });
  });
}

}  // namespace gep::lab
