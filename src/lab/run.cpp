/*
 * Makes one run of one seed and reports it. RunSeed checks the seed, thread count and experiment,
 * and opens the report and model files before the run starts. It then runs with console output,
 * prints a summary line and, if asked, writes and publishes the model file. AddRunCommand
 * registers the "run" subcommand, gathers its options into a shared RunOptions, and on parse calls
 * RunSeed under GuardMemory, storing the exit status in the caller's int.
 */
#include <fmt/format.h>

#include <fstream>
#include <iostream>

#include "experiment/experiment.hpp"
#include "genome/symbol_text.hpp"
#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/result_file.hpp"
#include "lab/study_commands.hpp"
#include "lab/worker_threads.hpp"
#include "model/model.hpp"
#include "run/start.hpp"
#include "study/fit.hpp"
#include "study/formula.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

// The training and test fits are appended only when the result has them, so the line grows from a
// fixed six-part sentence.
std::string SummaryLine(const study::RunResult& result) {
  std::string line = fmt::format(
      "seed {}: {}, last generation {}, best fitness {}, best chromosome {}, formula {}",
      result.seed, study::EndingName(result.outcome), result.lastGeneration, result.bestFitness,
      genome::SymbolText(result.bestChromosome), result.formula);
  if (result.train) line += "; training " + study::FitText(*result.train);
  if (result.test) line += "; test " + study::FitText(*result.test);
  return line + '\n';
}

}  // namespace

// Returns 0 for a complete run, 1 when the run ran out of memory (the console run is handed its
// message line), 2 when report lines were lost, and otherwise whatever Refuse returns.
int RunSeed(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const auto seed = ParseWholeNumber(options.seed, 0, UINT32_MAX, "--seed");
  if (!seed) return Refuse("run", seed.refusal(), err);
  const auto jobs = ParseThreadCount(options.jobs, "--jobs");
  if (!jobs) return Refuse("run", jobs.refusal(), err);
  const auto experiment = ResolveExperiment(options.experiment);
  if (!experiment) return Refuse("run", experiment.refusal(), err);
  WorkerThreads workers(ResolveThreadCount(*jobs));
  // The fit is checked for exactly one run at the resolved thread count, before any file is
  // opened.
  if (const auto tooLarge = CheckRunsFit(*experiment, 1, workers.ThreadCount())) {
    return Refuse("run", *tooLarge, err);
  }
  std::ofstream reportFile;
  if (options.report) {
    // Opened for appending, so reports already in the file stay ahead of this one.
    reportFile.open(*options.report, std::ios::app);
    if (!reportFile.is_open()) {
      return Refuse("run",
                    {"--report", "", fmt::format("cannot open {} for appending", *options.report)},
                    err);
    }
  }
  // Opened before the run, so that a file that cannot be written costs no run.
  std::unique_ptr<ResultFile> modelFile;
  std::string error;
  if (options.modelOut) {
    // With replace set, an existing regular file may be replaced at commit, but a symbolic link or
    // non-regular target is still refused. An early return leaves the partial file for the
    // destructor to remove.
    modelFile = ResultFile::Create(*options.modelOut, /*replace=*/true, error);
    if (!modelFile) return Refuse("run", {"--model-out", "", *options.modelOut + ' ' + error}, err);
  }
  const std::string reportName = options.report.value_or("");
  const run::ReportFile report{reportFile, reportName};
  const auto runSeed = static_cast<std::uint32_t>(*seed);
  const std::string outOfMemoryLine =
      fmt::format("gep-lab run: out of memory: the run of seed {}", runSeed);
  const ThreadAllowance allowance(*jobs);
  const run::ConsoleRun completed =
      run::RunWithConsole(runSeed, *experiment, out, options.report ? &report : nullptr,
                          {.errors = &err,
                           .outOfMemoryLine = outOfMemoryLine,
                           .recreationLimit = run::kRecreationLimit,
                           .workers = &workers});
  reportFile.close();
  // No summary and no model follow an out-of-memory run; modelFile's destructor unlinks its
  // unpublished partial file.
  if (completed.summary.ending == run::Ending::kOutOfMemory) return 1;
  if (completed.summary.ending == run::Ending::kNothingScores) {
    return Refuse("run", {std::nullopt, "", run::NothingScoresMessage(runSeed)}, err);
  }
  study::RunResult result = study::MakeRunResult(runSeed, completed.summary,
                                                 /*withFormula=*/true, experiment->cases.Names());
  study::AddFigures(result, *experiment);
  // Flushed before the model commit, so the summary is shown even when publishing the model fails.
  out << SummaryLine(result);
  out.flush();
  if (modelFile) {
    const model::Model model = model::MakeModel(
        runSeed, *experiment, completed.summary.bestChromosome, completed.summary.bestConstants);
    modelFile->stream() << model::ModelText(model);
    if (!modelFile->Commit(error)) {
      return Refuse("run", {"--model-out", "", *options.modelOut + ' ' + error}, err);
    }
  }
  // A run that lost report lines still publishes its model, but exits with 2.
  return completed.lostReportLines ? 2 : 0;
}

void AddRunCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "run", "Make one run as gep makes it when the clock reads the seed, then summarise it");
  // Held by shared_ptr because the option lambdas and the callback use them after this function
  // returns.
  auto options = std::make_shared<RunOptions>();
  auto report = std::make_shared<std::string>();
  command->add_option("--seed", options->seed, "The seed, from 0 to 4294967295")
      ->type_name("S")
      ->required();
  auto* reportOption = command->add_option(
      "--report", *report, "Append the run's report to this file (no report without it)");
  reportOption->type_name("FILE");
  command
      ->add_option("--jobs", options->jobs,
                   "Threads the run splits a large evaluation over (default, or 0: every core)")
      ->type_name("J");
  AddExperimentOptions(*command, options->experiment);
  command
      ->add_option_function<std::string>(
          "--model-out", [options](const std::string& file) { options->modelOut = file; },
          "Keep the best chromosome as a model file for predict")
      ->type_name("FILE");
  command->callback([&status, options, report, reportOption] {
    // Only an option actually given sets report, so its absence stays distinct from an empty file
    // name.
    if (reportOption->count() > 0) options->report = *report;
    status = GuardMemory("run", "the run's summary", std::cerr,
                         [&] { return RunSeed(*options, std::cout, std::cerr); });
  });
}

}  // namespace gep::lab
