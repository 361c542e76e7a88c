#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment.hpp"
#include "lab/command.hpp"
#include "lab/kept_results.hpp"
#include "lab/memory.hpp"
#include "lab/result_file.hpp"
#include "lab/seed_pipeline.hpp"
#include "lab/stop_signals.hpp"
#include "lab/study_commands.hpp"
#include "lab/worker_threads.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

namespace {

// The checked options; nothing is run or written before all of them pass.
struct BatchSettings {
  SeedRange seeds;
  int jobs = 0;  // 0: every core
  int threadsPerRun = 1;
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
  const auto jobs = ParseThreadCount(options.jobs, "--jobs");
  if (!jobs) return jobs.refusal();
  const auto threadsPerRun = ParseThreadCount(options.threadsPerRun, "--threads-per-run");
  if (!threadsPerRun) return threadsPerRun.refusal();
  if (options.out && options.out->empty()) {
    return experiment::Refusal{"--out", "", "\"\" names no file"};
  }
  if (options.resume && !options.out) {
    return experiment::Refusal{"--resume", "",
                               "goes on with the partial file of an --out file: give --out"};
  }
  BatchSettings settings{{*firstSeed, *runs}, *jobs, ResolveThreadCount(*threadsPerRun), {}};
  if (options.shard) {
    const auto shard = ParseShard(*options.shard);
    if (!shard) return shard.refusal();
    settings.seeds = ShardSlice(settings.seeds, *shard);
  }
  auto experiment = ResolveExperiment(options.experiment);
  if (!experiment) return experiment.refusal();
  const auto runsAtOnce = static_cast<int>(std::min<std::uint64_t>(
      settings.seeds.count, static_cast<std::uint64_t>(std::max(ResolveThreadCount(*jobs), 1))));
  if (auto tooLarge = CheckRunsFit(*experiment, runsAtOnce, settings.threadsPerRun)) {
    return std::move(*tooLarge);
  }
  settings.experiment = std::move(*experiment);
  return settings;
}

// A result file that cannot be made or written: "--out: FILE REASON".
experiment::Refusal OutRefusal(const std::string& file, const std::string& reason) {
  return {"--out", "", file + ' ' + reason};
}

// An argument as a shell reads it back: as it is when it holds only
// characters a shell takes literally, else in single quotes.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./=:,+-@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char character : word) {
    quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
  }
  return quoted + "'";
}

// The command that goes on with this batch: its options as given, with --resume.
std::string ResumeCommand(const BatchOptions& options) {
  std::vector<std::string> words{"gep-lab", "batch", "--runs", options.runs};
  const auto add = [&words](const char* option, const std::string& value) {
    words.insert(words.end(), {option, value});
  };
  if (options.firstSeed != "1") add("--first-seed", options.firstSeed);
  if (options.shard) add("--shard", *options.shard);
  if (options.jobs != "0") add("--jobs", options.jobs);
  if (options.threadsPerRun != "1") add("--threads-per-run", options.threadsPerRun);
  if (options.experiment.file) add("--experiment", *options.experiment.file);
  for (const std::string& setting : options.experiment.settings) add("--set", setting);
  add("--out", options.out.value_or(""));
  if (options.force) words.emplace_back("--force");
  words.emplace_back("--resume");
  std::string command;
  for (const std::string& word : words) command += (command.empty() ? "" : " ") + ShellWord(word);
  return command;
}

// The batch's result file: its partial file made anew, or with --resume the
// one an interrupted batch left, taken over (made anew when there is none).
experiment::Expected<std::unique_ptr<ResultFile>> OpenResultFile(const BatchOptions& options,
                                                                 std::ostream& err) {
  const std::string& target = *options.out;
  std::string error;
  if (options.resume) {
    if (auto file = ResultFile::TakeOver(target, options.force, error)) return file;
    if (!error.empty()) return OutRefusal(target, error);
    err << "gep-lab batch: --resume: " << target << " has no partial file "
        << ResultFile::ResumableName(target) << ": every seed is run\n";
  }
  if (auto file = ResultFile::CreateResumable(target, options.force, error)) {
    return file;
  }
  return OutRefusal(target, error);
}

// What an interrupted batch left in the partial file that `resultFile` took
// over, added to `summary`; the file is cut after it, to go on from there.
experiment::Expected<KeptResults> KeepEarlierRuns(ResultFile& resultFile, const BatchLines& lines,
                                                  study::StudySummary& summary) {
  const auto kept =
      ReadKeptResults(resultFile.descriptor(), resultFile.partialName(), lines, summary);
  if (!kept) return kept;
  std::string error;
  if (!resultFile.Truncate(kept->length, error)) {
    return OutRefusal(resultFile.partialName(), error);
  }
  return kept;
}

// Ends a batch whose run of some seed left no result.
int EndFailed(const SeedFailure& failure, std::ostream& err) {
  // A buffer that could not be created is no refusal: status 1.
  if (failure.cause == SeedFailure::Cause::kOutOfMemory) {
    WriteMessage("batch", failure.message, err);
    return 1;
  }
  return Refuse("batch", {std::nullopt, "", failure.message}, err);
}

// Ends a batch that a signal stopped: what it wrote is made sure of, and the
// message says how to go on. The exit status is that of the signal.
int EndStopped(const BatchOptions& options, int signal, std::uint64_t runs, std::uint64_t total,
               ResultFile* resultFile, std::ostream& err) {
  err << fmt::format("gep-lab batch: stopped by {} after {} of {} runs", SignalName(signal), runs,
                     total);
  std::string error;
  if (resultFile == nullptr) {
    err << "; without --out nothing is kept\n";
  } else if (!resultFile->Flush(error)) {
    err << fmt::format("; --out: {} {}\n", resultFile->partialName(), error);
  } else {
    err << fmt::format("; their results are in {}; to go on: {}\n", resultFile->partialName(),
                       ResumeCommand(options));
  }
  return SignalStatus(signal);
}

// Publishes the result file of a batch that made every run. A file that does
// not take its lines, or a target another writer made meanwhile, is refused,
// and the partial file stays for a resume.
int PublishResults(const BatchOptions& options, ResultFile& resultFile, std::ostream& err) {
  std::string error;
  if (!resultFile.Flush(error)) {
    return Refuse("batch",
                  OutRefusal(*options.out,
                             fmt::format("{}; the runs before it are kept in {}: make room, then "
                                         "go on with: {}",
                                         error, resultFile.partialName(), ResumeCommand(options))),
                  err);
  }
  if (!resultFile.Commit(error)) return Refuse("batch", OutRefusal(*options.out, error), err);
  return 0;
}

}  // namespace

int Batch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  // Before any worker thread starts, so that each leaves the signals to the watcher.
  const StopSignals signals;
  const auto settings = CheckOptions(options);
  if (!settings) return Refuse("batch", settings.refusal(), err);
  std::unique_ptr<ResultFile> resultFile;
  if (options.out) {
    auto opened = OpenResultFile(options, err);
    if (!opened) return Refuse("batch", opened.refusal(), err);
    resultFile = std::move(*opened);
  }
  const experiment::Experiment& experiment = settings->experiment;
  study::StudySummary summary =
      study::StudySummary::For(experiment.populationSize, experiment.generations);
  // Every line records the experiment; its text is made once.
  const BatchLines lines{settings->seeds, experiment::ExperimentDigest(experiment),
                         study::ExperimentRecordText(experiment)};
  KeptResults kept;
  if (options.resume) {
    const auto read = KeepEarlierRuns(*resultFile, lines, summary);
    if (!read) return Refuse("batch", read.refusal(), err);
    kept = *read;
  }
  const SeedRun seedRun{experiment, resultFile != nullptr, &signals.requested(),
                        settings->threadsPerRun};
  const SeedRange missing{settings->seeds.first + kept.runs, settings->seeds.count - kept.runs};
  Progress progress(err, settings->seeds.count, options.progress, kept.runs);
  const auto failure =
      RunSeeds(missing, settings->jobs, seedRun, [&](const study::RunResult& result) {
        summary.Add(result);
        if (resultFile) {
          resultFile->stream() << study::FormatResultLine(result, lines.record) << '\n';
        }
        progress.Update(summary.runs);
      });
  progress.Finish(summary.runs);
  if (failure && failure->cause == SeedFailure::Cause::kStopped) {
    return EndStopped(options, signals.signal(), summary.runs, settings->seeds.count,
                      resultFile.get(), err);
  }
  if (failure) {
    // A file that holds no earlier batch's runs goes with the failed batch.
    if (resultFile && !options.resume) resultFile->Discard();
    return EndFailed(*failure, err);
  }
  // The runs are all made: their summary stands even when the file fails.
  out << study::FormatSummary(summary);
  out << fmt::format("Runs per second: {:.0f}\n", progress.Rate(summary.runs));
  out.flush();
  return resultFile ? PublishResults(options, *resultFile, err) : 0;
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
  command->add_option("--jobs", options->jobs, "Runs at once (default, or 0: every core)")
      ->type_name("J");
  command
      ->add_option("--threads-per-run", options->threadsPerRun,
                   "Threads each run splits a large evaluation over (default 1; 0: every core)")
      ->type_name("T");
  auto* outOption =
      command->add_option("--out", *outFile, "Write one JSON line per run to this file");
  outOption->type_name("FILE");
  command->add_flag("--force", options->force, "Replace an existing --out file");
  command->add_flag(
      "--resume", options->resume,
      "Go on with the runs an interrupted batch left in the --out file's partial file");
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
