/*
 * Builds the RunContext for each of the three ways to start a run and runs it. The program's run
 * and a replay go through RunToCompletion, while the quiet run calls Run::Execute directly, so its
 * memory failures reach its caller.
 */
#include "run/start.hpp"

#include <optional>

#include "report/writer.hpp"
#include "run/report_file.hpp"

namespace gep::run {

ConsoleRun RunWithConsole(std::uint32_t seed, const experiment::Experiment& experiment,
                          std::ostream& console, const ReportFile* report, RunContext options) {
  // Both optionals live in this frame, so they outlive the run that points at them through
  // `options`. Without a report they stay empty and the pointers are nullptr.
  std::optional<report::ReportWriter> writer;
  std::optional<ReportFileReopener> reopener;
  if (report != nullptr) {
    writer.emplace(report->stream, console, report->name);
    reopener.emplace(report->name, console);
  }
  options.console = &console;
  options.report = writer ? &*writer : nullptr;
  options.reopener = reopener ? &*reopener : nullptr;
  ConsoleRun run{RunToCompletion(seed, experiment, options)};
  // These are read after the run has finished, once every report line has been attempted.
  run.lostReportLines = writer && writer->lostOutput();
  run.tornReportBytes = writer ? writer->tornBytes() : 0;
  return run;
}

RunSummary RunQuietly(std::uint32_t seed, const experiment::Experiment& experiment,
                      const std::atomic<bool>* stop, parallel::Workers* workers) {
  // Built directly rather than through RunToCompletion, so genome::OutOfMemory propagates as the
  // header says.
  Run run(seed, experiment,
          RunContext{.recreationLimit = kRecreationLimit, .stop = stop, .workers = workers});
  return run.Execute();
}

RunSummary Replay(std::uint32_t seed, const experiment::Experiment& experiment,
                  std::ostream& report, RunContext options) {
  // A stream with no buffer is failed from the start: a lost line, which a
  // replay cannot have, would be told to nobody.
  std::ostream noConsole(nullptr);
  report::ReportWriter writer(report, options.console != nullptr ? *options.console : noConsole,
                              "replay");
  options.report = &writer;
  return RunToCompletion(seed, experiment, options);
}

std::string NothingScoresMessage(std::uint32_t seed) {
  // Counts attempts, the first included: kRecreationLimit + 1 = 1001.
  return "seed " + std::to_string(seed) + ": generation 0 scored nothing " +
         std::to_string(kRecreationLimit + 1) +
         " times in a row; no chromosome of this experiment seems able to score at its cases";
}

}  // namespace gep::run
