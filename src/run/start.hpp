#pragma once

// The named ways to start a run: the program's, with its console and report
// file; a study's quiet run; a replay of the report alone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "experiment/experiment.hpp"
#include "run/run.hpp"

namespace gep::run {

// The times a run that may give up makes a generation 0 that scored nothing
// anew before it does. The program's own experiment never needs one
// re-creation in 200,000 seeds; an experiment in which no chromosome can score
// (every function refusing every case, say) would otherwise loop for ever.
inline constexpr int kRecreationLimit = 1000;

// Why a run ended with Ending::kNothingScores.
std::string NothingScoresMessage(std::uint32_t seed);

// A report file the program's run appends to: the stream as opened (failed
// when the file could not be opened) and the name it was opened by.
struct ReportFile {
  std::ostream& stream;
  const std::string& name;
};

struct ConsoleRun {
  RunSummary summary;
  bool lostReportLines = false;  // a report line failed after the file had taken lines
  std::size_t tornReportBytes =
      0;  // the part of that line the stream took (ReportWriter::tornBytes)
};

// The program's run: "Gen. N: g" lines on `console` and, with a `report`, the
// report appended to its stream while its file is opened a second time, by
// name, whenever a first population is made ("Unable to open NAME for
// appending." on the console, the name escaped, when it cannot be). `options`
// says the rest (allocation, errors, recreation limit); its console, report
// and reopener are set here. Never throws for lack of memory: see
// RunToCompletion.
ConsoleRun RunWithConsole(std::uint32_t seed, const experiment::Experiment& experiment,
                          std::ostream& console, const ReportFile* report, RunContext options = {});

// A study's run: no report, no console lines, given up after kRecreationLimit
// re-creations of generation 0; ended before its next generation once `stop`
// is set (Ending::kStopped); its work split over `workers` when they are
// given and it is large enough. Throws genome::OutOfMemory when a buffer
// cannot be created.
RunSummary RunQuietly(std::uint32_t seed, const experiment::Experiment& experiment,
                      const std::atomic<bool>* stop = nullptr,
                      parallel::Workers* workers = nullptr);

// The run's report, written to `report`, as the program would append it. The
// report is set here; `options` may add the rest (tests watch the console or
// substitute scoring cases). Never throws for lack of memory: see
// RunToCompletion.
RunSummary Replay(std::uint32_t seed, const experiment::Experiment& experiment,
                  std::ostream& report, RunContext options = {});

}  // namespace gep::run
