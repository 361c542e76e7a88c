#include "lab/result_reader.hpp"

#include <fmt/format.h>

#include <fstream>

#include "experiment/keys.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

// How a line's experiment differs from the first result's: by digest, or,
// when a record's sizes disagree under one digest, by the first size.
std::string ExperimentDifference(const study::ResultExperiment& line, const FoldedResults& folded) {
  const study::ResultExperiment& first = folded.experiment;
  if (line.digest != first.digest) {
    return fmt::format("ran experiment {}, not experiment {} of {}", line.digest, first.digest,
                       *folded.experimentFile);
  }
  const bool population = line.populationSize != first.populationSize;
  return fmt::format("records experiment {} with {} {}, where {} records it with {}", line.digest,
                     experiment::KeyOf(population ? &experiment::Experiment::populationSize
                                                  : &experiment::Experiment::generations),
                     population ? line.populationSize : line.generations, *folded.experimentFile,
                     population ? first.populationSize : first.generations);
}

experiment::Verdict FoldFile(const std::string& name, FoldedResults& folded) {
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) return experiment::Refusal{name, "", "cannot be read"};
  std::string line;
  std::uint64_t lineNumber = 0;
  while (std::getline(file, line)) {
    ++lineNumber;
    const auto result = study::ParseResultLine(line);
    if (!result) {
      return experiment::Refusal{
          name, "",
          "line " + std::to_string(lineNumber) + " is not a result: " + result.refusal().Text()};
    }
    if (!folded.experimentFile) {
      folded.summary = study::StudySummary::For(result->experiment.populationSize,
                                                result->experiment.generations);
      folded.experiment = result->experiment;
      folded.experimentFile = name;
    } else if (result->experiment != folded.experiment) {
      return experiment::Refusal{
          name, "",
          fmt::format("line {} {}: results of different experiments are "
                      "not merged",
                      lineNumber, ExperimentDifference(result->experiment, folded))};
    }
    if (folded.coverage.Add(result->seed)) {
      folded.summary.Add(*result);
    } else {
      folded.repeated.Add(result->seed);
    }
  }
  if (file.bad()) return experiment::Refusal{name, "", "cannot be read"};
  return std::nullopt;
}

}  // namespace

experiment::Verdict FoldResultFiles(const std::vector<std::string>& files, FoldedResults& folded) {
  for (const std::string& name : files) {
    if (experiment::Verdict refusal = FoldFile(name, folded)) return refusal;
  }
  return std::nullopt;
}

}  // namespace gep::lab
