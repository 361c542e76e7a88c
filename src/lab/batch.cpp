#include <fmt/format.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>

#include "experiment/experiment.hpp"
#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/result_file.hpp"
#include "lab/seed_pipeline.hpp"
#include "lab/study_commands.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

namespace {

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
    // A buffer that could not be created is no refusal: status 1. The
    // command sets no stop flag, so no other cause is left.
    if (failure->cause == SeedFailure::Cause::kOutOfMemory) {
      WriteMessage("batch", failure->message, err);
      return 1;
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
