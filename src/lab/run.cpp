#include <fmt/format.h>

#include <fstream>
#include <iostream>

#include "lab/command.hpp"
#include "lab/study_commands.hpp"
#include "run/start.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

std::string SummaryLine(const study::RunResult& result) {
  return fmt::format(
      "seed {}: {}, last generation {}, best fitness {}, best chromosome {}, formula {}\n",
      result.seed, study::EndingName(result.outcome), result.lastGeneration, result.bestFitness,
      result.bestChromosome, result.formula);
}

}  // namespace

int RunSeed(const RunOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto seed = ParseWholeNumber(options.seed, 0, UINT32_MAX, error);
  if (!seed) {
    err << "gep-lab run: --seed: " << error << '\n';
    return 2;
  }
  const auto experiment = ResolveExperiment(options.experiment, "run", err);
  if (!experiment) return 2;
  std::ofstream reportFile;
  if (options.report) {
    reportFile.open(*options.report, std::ios::app);
    if (!reportFile.is_open()) {
      err << "gep-lab run: --report: cannot open " << *options.report << " for appending\n";
      return 2;
    }
  }
  const std::string reportName = options.report.value_or("");
  const run::ReportFile report{reportFile, reportName};
  const auto runSeed = static_cast<std::uint32_t>(*seed);
  const run::ConsoleRun completed =
      run::RunWithConsole(runSeed, *experiment, out, options.report ? &report : nullptr,
                          {.errors = &err, .recreationLimit = run::kRecreationLimit});
  reportFile.close();
  if (completed.summary.ending == run::Ending::kOutOfMemory) return 1;
  if (completed.summary.ending == run::Ending::kNothingScores) {
    err << "gep-lab run: " << run::NothingScoresMessage(runSeed) << '\n';
    return 2;
  }
  out << SummaryLine(study::MakeRunResult(runSeed, completed.summary, /*withFormula=*/true));
  out.flush();
  return completed.lostReportLines ? 2 : 0;
}

void AddRunCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "run", "Make one run as gep makes it when the clock reads the seed, then summarise it");
  auto options = std::make_shared<RunOptions>();
  auto report = std::make_shared<std::string>();
  command->add_option("--seed", options->seed, "The seed, from 0 to 4294967295")
      ->type_name("S")
      ->required();
  auto* reportOption = command->add_option(
      "--report", *report, "Append the run's report to this file (no report without it)");
  reportOption->type_name("FILE");
  AddExperimentOptions(*command, options->experiment);
  command->callback([&status, options, report, reportOption] {
    if (reportOption->count() > 0) options->report = *report;
    status = RunSeed(*options, std::cout, std::cerr);
  });
}

}  // namespace gep::lab
