#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.hpp"

namespace gep::study {

enum class Outcome { kSolved, kLastGeneration, kExtinct };

// The result of one seeded run, as a line of a result file carries it.
struct RunResult {
  std::uint32_t seed = 0;
  Outcome outcome = Outcome::kLastGeneration;
  // The last generation begun: where the run was solved, 49, or the
  // generation that scored nothing.
  int lastGeneration = 0;
  double bestFitness = 0.0;
  std::string bestChromosome;  // 39 symbols
  std::string formula;
  std::vector<double> bestByGeneration;  // one entry per listed generation
  std::vector<double> averageByGeneration;
  int recreations = 0;

  bool operator==(const RunResult&) const = default;
};

// "solved", "last-generation" or "extinct".
std::string_view OutcomeName(Outcome outcome);

// The result of a run that ended normally (not out of memory). The formula is
// filled in only on request, since only result files carry it.
RunResult MakeRunResult(std::uint32_t seed, const driver::RunSummary& summary, bool withFormula);

// One JSON object with the fields in their fixed order and no line end;
// doubles in the shortest form that reads back to the same value.
std::string FormatResultLine(const RunResult& result);

// Reads a line written by FormatResultLine. On failure returns nullopt and
// puts the reason in `error`.
std::optional<RunResult> ParseResultLine(std::string_view line, std::string& error);

}  // namespace gep::study
