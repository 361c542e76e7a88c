#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/refusal.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"
#include "run/run.hpp"
#include "study/fit.hpp"

namespace gep::study {

// The experiment a result was run in, as far as a summary needs it: which
// one (its digest) and the two values that size the statistics.
struct ResultExperiment {
  std::string digest = experiment::DefaultExperimentDigest();
  int populationSize = genome::kPopulationSize;
  int generations = genome::kGenerationCount;

  bool operator==(const ResultExperiment&) const = default;
};

// The result of one seeded run, as a line of a result file carries it.
struct RunResult {
  std::uint32_t seed = 0;
  run::Ending outcome = run::Ending::kLastGeneration;  // one that leaves a result
  // The last generation begun: where the run was solved, 49, or the
  // generation that scored nothing.
  int lastGeneration = 0;
  double bestFitness = 0.0;
  std::string bestChromosome;  // 39 symbols; a result line holds their text
  // The best chromosome's random constants, gene by gene; empty without constants.
  std::vector<std::vector<double>> bestConstants;
  std::string formula;
  std::vector<double> bestByGeneration;  // one entry per listed generation
  std::vector<double> averageByGeneration;
  int recreations = 0;
  ResultExperiment experiment;
  // The names of the terminals, as the experiment record maps them; empty when
  // every terminal is named by its own letter.
  std::vector<std::string> terminalNames;
  // The best chromosome's figures on the training cases and on the test cases;
  // absent where the line does not carry them.
  std::optional<Fit> train{};
  std::optional<Fit> test{};

  bool operator==(const RunResult&) const = default;
};

// "solved", "last-generation" or "extinct": the word of a result's ending.
std::string_view EndingName(run::Ending ending);

// The result of a run that left one (solved, last generation or extinct). The
// formula, its genes split and linked as the run resolved them and its
// terminals written by `names`, is filled in only on request, since only
// result files carry it. The best chromosome's constants, if any, are taken
// gene by gene.
RunResult MakeRunResult(std::uint32_t seed, const run::RunSummary& summary, bool withFormula,
                        genome::TerminalNames names = {});

// True when a run of `experiment` carries its best chromosome's figures: for
// every experiment but one on the program's own ten cases without test data,
// whose results stay as they were.
bool CarriesFigures(const experiment::Experiment& experiment);

// Measures the result's best chromosome (with its constants) on the
// experiment's training cases and, with test data, on its test cases; nothing
// for an experiment that does not carry figures.
void AddFigures(RunResult& result, const experiment::Experiment& experiment);

// The experiment as a result line records it: ExperimentRecord as compact JSON.
std::string ExperimentRecordText(const experiment::Experiment& experiment);

// One JSON object with the fields in their fixed order and no line end;
// doubles in the shortest form that reads back to the same value. A result
// with constants has the field "constants", an array of numbers per gene,
// after "best_chromosome"; a result without has no such field. The last
// field, "experiment", is `experimentRecord` (ExperimentRecordText), by
// default that of the program's own experiment. A result with figures has the
// objects "train" and, with test data, "test" after "formula", each with
// "rmse", "mae", "r2" and, for classes, "accuracy"; a figure that is not a
// finite number (the formula failed at some case) is written null.
std::string FormatResultLine(const RunResult& result, std::string_view experimentRecord = {});

// Reads a line written by FormatResultLine. A line without "experiment"
// (written before results recorded it) ran the program's own experiment; one
// without "train" or "test" has no such figures; a null figure reads as NaN. The
// chromosome, its constants and the generations are checked against the
// recorded experiment. A line that is not a result is refused with the reason.
experiment::Expected<RunResult> ParseResultLine(std::string_view line);

}  // namespace gep::study
