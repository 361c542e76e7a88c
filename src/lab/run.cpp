#include <fmt/format.h>

#include <fstream>
#include <iostream>

#include "experiment/experiment.hpp"
#include "lab/command.hpp"
#include "lab/silent_run.hpp"
#include "lab/study_commands.hpp"
#include "study/formula.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

// Opens the report a second time while the initial population is made, as
// the program does, and says so on the console when it cannot.
class ReportFileReopener final : public genome::ReportReopener {
 public:
  ReportFileReopener(std::string name, std::ostream& console)
      : name_(std::move(name)), console_(console) {}
  void Open() override {
    stream_.open(name_, std::ios::app);
    if (!stream_.is_open()) console_ << "Unable to open " << name_ << " for appending.\n";
  }
  void Close() override { stream_.close(); }

 private:
  std::string name_;
  std::ostream& console_;
  std::ofstream stream_;
};

class NoReopening final : public genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

std::string SummaryLine(const study::RunResult& result) {
  return fmt::format(
      "seed {}: {}, last generation {}, best fitness {}, best chromosome {}, formula {}\n",
      result.seed, study::OutcomeName(result.outcome), result.lastGeneration, result.bestFitness,
      result.bestChromosome, result.formula);
}

}  // namespace

int RunSeed(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const auto seed = ParseWholeNumber(options.seed, 0, UINT32_MAX, "--seed");
  if (!seed) return Refuse("run", seed.refusal(), err);
  const auto experiment = ResolveExperiment(options.experiment);
  if (!experiment) return Refuse("run", experiment.refusal(), err);
  std::ofstream reportFile;
  if (options.report) {
    reportFile.open(*options.report, std::ios::app);
    if (!reportFile.is_open()) {
      return Refuse("run",
                    {"--report", "", fmt::format("cannot open {} for appending", *options.report)},
                    err);
    }
  }
  // Without --report the report goes to a stream with no buffer, failed from
  // the start, so the writer formats nothing and reports no lost lines.
  std::ostream noReport(nullptr);
  const std::string reportName = options.report.value_or("");
  driver::ReportWriter writer(options.report ? static_cast<std::ostream&>(reportFile) : noReport,
                              out, reportName);
  ReportFileReopener fileReopener(reportName, out);
  NoReopening noReopening;
  genome::ReportReopener& reopener =
      options.report ? static_cast<genome::ReportReopener&>(fileReopener) : noReopening;
  genome::HeapAllocation heap;
  const auto runSeed = static_cast<std::uint32_t>(*seed);
  driver::RunContext context{out, writer, reopener, heap};
  context.experiment = ExperimentForRun(options.experiment, *experiment);
  context.recreationLimit = kRecreationLimit;
  const driver::RunSummary summary = driver::RunToCompletion(runSeed, context);
  reportFile.close();
  if (summary.ending == driver::RunEnding::kOutOfMemory) return 1;
  if (summary.ending == driver::RunEnding::kNothingScores) {
    return Refuse("run", {std::nullopt, "", NothingScoresMessage(runSeed)}, err);
  }
  out << SummaryLine(study::MakeRunResult(runSeed, summary, /*withFormula=*/true,
                                          experiment::GeneLength(*experiment)));
  out.flush();
  return writer.lostOutput() ? 2 : 0;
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
