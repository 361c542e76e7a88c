#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "lab/command.hpp"
#include "lab/result_file.hpp"
#include "lab/silent_run.hpp"
#include "lab/study_commands.hpp"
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
};

std::optional<BatchSettings> CheckOptions(const BatchOptions& options, std::ostream& err) {
  std::string error;
  const auto fail = [&](const char* option) {
    err << "gep-lab batch: " << option << ": " << error << '\n';
    return std::nullopt;
  };
  const auto runs = ParseWholeNumber(options.runs, 1, UINT32_MAX + std::uint64_t{1}, error);
  if (!runs) return fail("--runs");
  const auto firstSeed = ParseWholeNumber(options.firstSeed, 0, UINT32_MAX, error);
  if (!firstSeed) return fail("--first-seed");
  if (*firstSeed + *runs - 1 > UINT32_MAX) {
    error = fmt::format("the last seed, {} + {} - 1, passes 4294967295", *firstSeed, *runs);
    return fail("--runs");
  }
  const auto jobs = ParseWholeNumber(options.jobs, 0, 4096, error);
  if (!jobs) return fail("--jobs");
  BatchSettings settings{{*firstSeed, *runs}, static_cast<int>(*jobs)};
  if (options.shard) {
    const auto shard = ParseShard(*options.shard, error);
    if (!shard) return fail("--shard");
    settings.seeds = ShardSlice(settings.seeds, *shard);
  }
  return settings;
}

// A run's result, or the buffer it could not create.
struct SeedOutcome {
  study::RunResult result;
  std::optional<std::string> memoryMessage;
};

SeedOutcome RunSeedSilently(std::uint32_t seed, bool withFormula) {
  try {
    return {study::MakeRunResult(seed, RunSilently(seed), withFormula), std::nullopt};
  } catch (const genome::OutOfMemory& failure) {
    study::RunResult unfinished;
    unfinished.seed = seed;
    return {unfinished, failure.Message()};
  }
}

}  // namespace

int Batch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  const auto settings = CheckOptions(options, err);
  if (!settings) return 2;
  std::unique_ptr<ResultFile> resultFile;
  if (options.out) {
    std::string error;
    resultFile = ResultFile::Create(*options.out, options.force, error);
    if (!resultFile) {
      err << "gep-lab batch: --out: " << *options.out << ' ' << error << '\n';
      return 2;
    }
  }
  const bool withFormula = resultFile != nullptr;
  study::StudySummary summary;
  std::optional<std::string> memoryMessage;
  Progress progress(err, settings->seeds.count, options.progress);
  std::uint64_t next = settings->seeds.first;
  const std::uint64_t end = settings->seeds.first + settings->seeds.count;
  tbb::task_arena arena(settings->jobs > 0 ? settings->jobs : tbb::task_arena::automatic);
  const auto tokens = kTokensPerWorker * static_cast<std::size_t>(arena.max_concurrency());
  // Seeds enter in order, runs go in parallel, results leave in seed order:
  // the file and the summary are the same for any number of workers.
  arena.execute([&] {
    tbb::parallel_pipeline(
        tokens,
        tbb::make_filter<void, std::uint32_t>(
            tbb::filter_mode::serial_in_order,
            [&](tbb::flow_control& control) -> std::uint32_t {
              if (next == end || memoryMessage) {
                control.stop();
                return 0;
              }
              return static_cast<std::uint32_t>(next++);
            }) &
            tbb::make_filter<std::uint32_t, SeedOutcome>(
                tbb::filter_mode::parallel,
                [withFormula](std::uint32_t seed) { return RunSeedSilently(seed, withFormula); }) &
            tbb::make_filter<SeedOutcome, void>(
                tbb::filter_mode::serial_in_order, [&](const SeedOutcome& outcome) {
                  if (memoryMessage) return;
                  if (outcome.memoryMessage) {
                    memoryMessage = fmt::format("seed {}: {}", outcome.result.seed,
                                                *outcome.memoryMessage);
                    return;
                  }
                  summary.Add(outcome.result);
                  if (resultFile) resultFile->stream() << study::FormatResultLine(outcome.result) << '\n';
                  progress.Update(summary.runs);
                }));
  });
  progress.Finish(summary.runs);
  if (memoryMessage) {
    err << "gep-lab batch: " << *memoryMessage << '\n';
    return 1;
  }
  if (resultFile) {
    std::string error;
    if (!resultFile->Commit(error)) {
      err << "gep-lab batch: --out: " << *options.out << ' ' << error << '\n';
      return 2;
    }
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
  command->add_option("--runs", options->runs, "Number of runs N")->required();
  command->add_option("--first-seed", options->firstSeed, "First seed S (default 1)");
  auto* shardOption = command->add_option(
      "--shard", *shard, "Take slice I of K equal contiguous slices of the seeds, as I/K");
  command->add_option("--jobs", options->jobs, "Worker threads (default, or 0: every core)");
  auto* outOption =
      command->add_option("--out", *outFile, "Write one JSON line per run to this file");
  command->add_flag("--force", options->force, "Replace an existing --out file");
  command->add_flag("--quiet", *quiet, "Show no progress on standard error");
  command->callback([&status, options, shard, outFile, quiet, shardOption, outOption] {
    if (shardOption->count() > 0) options->shard = *shard;
    if (outOption->count() > 0) options->out = *outFile;
    options->progress = *quiet                    ? Progress::Style::kQuiet
                        : ::isatty(STDERR_FILENO) ? Progress::Style::kBar
                                                  : Progress::Style::kLines;
    status = Batch(*options, std::cout, std::cerr);
  });
}

}  // namespace gep::lab
