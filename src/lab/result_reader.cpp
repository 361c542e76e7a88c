#include "lab/result_reader.hpp"

#include <fmt/format.h>

#include <fstream>

#include "study/result.hpp"

namespace gep::lab {

namespace {

bool FoldFile(const std::string& name, FoldedResults& folded, std::string& error) {
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) {
    error = name + ": cannot be read";
    return false;
  }
  std::string line;
  std::uint64_t lineNumber = 0;
  while (std::getline(file, line)) {
    ++lineNumber;
    std::string reason;
    const auto result = study::ParseResultLine(line, reason);
    if (!result) {
      error = name + ": line " + std::to_string(lineNumber) + " is not a result: " + reason;
      return false;
    }
    if (!folded.experimentFile) {
      folded.summary = study::StudySummary::For(result->experiment.populationSize,
                                                result->experiment.generations);
      folded.experiment = result->experiment;
      folded.experimentFile = name;
    } else if (result->experiment != folded.experiment) {
      error = fmt::format(
          "{}: line {} ran experiment {}, not experiment {} of {}: results of different "
          "experiments are not merged",
          name, lineNumber, result->experiment.digest, folded.experiment.digest,
          *folded.experimentFile);
      return false;
    }
    if (folded.coverage.Add(result->seed)) {
      folded.summary.Add(*result);
    } else {
      folded.repeated.Add(result->seed);
    }
  }
  if (file.bad()) {
    error = name + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace

bool FoldResultFiles(const std::vector<std::string>& files, FoldedResults& folded,
                     std::string& error) {
  for (const std::string& name : files) {
    if (!FoldFile(name, folded, error)) return false;
  }
  return true;
}

}  // namespace gep::lab
