#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "experiment/experiment.hpp"
#include "lab/progress.hpp"

namespace gep::lab {

struct FindSeedOptions {
  std::string report;
  std::optional<std::string> around;  // seconds since 1970 or YYYY-MM-DDTHH:MM:SS (UTC)
  std::optional<std::string> window;  // seconds either way of the centre
  // How the search is shown on the error stream: unless quiet, a line that
  // says how many runs it searches, then its progress.
  Progress::Style progress = Progress::Style::kQuiet;
};

// Two days either way.
inline constexpr unsigned kDefaultWindowSeconds = 2 * 24 * 60 * 60;

// Writes, for each run of the report, the seed that reproduces it in
// `experiment`. Returns 0 when every run was found, 1 when one was not, and 2
// with one line on `errors` for an option or a file it cannot use, or a run
// whose header states another experiment.
int FindSeed(const FindSeedOptions& options, std::ostream& out, std::ostream& errors,
             const experiment::Experiment& experiment = experiment::Experiment{});

}  // namespace gep::lab
