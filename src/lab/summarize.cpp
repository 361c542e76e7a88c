#include <fstream>
#include <iostream>

#include "lab/command.hpp"
#include "lab/study_commands.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

namespace {

struct Folded {
  study::StudySummary summary;
  study::SeedCoverage coverage;
  study::SeedCoverage repeated;  // seeds met more than once
};

// Folds every result of one file; a repeated seed is counted once, at its
// first appearance. Returns false with a message on `err` for a bad file.
bool FoldFile(const std::string& name, Folded& folded, std::ostream& err) {
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) {
    err << "gep-lab summarize: " << name << ": cannot be read\n";
    return false;
  }
  std::string line;
  std::uint64_t lineNumber = 0;
  while (std::getline(file, line)) {
    ++lineNumber;
    std::string error;
    const auto result = study::ParseResultLine(line, error);
    if (!result) {
      err << "gep-lab summarize: " << name << ": line " << lineNumber
          << " is not a result: " << error << '\n';
      return false;
    }
    if (folded.coverage.Add(result->seed)) {
      folded.summary.Add(*result);
    } else {
      folded.repeated.Add(result->seed);
    }
  }
  if (file.bad()) {
    err << "gep-lab summarize: " << name << ": cannot be read\n";
    return false;
  }
  return true;
}

}  // namespace

int Summarize(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  Folded folded;
  for (const std::string& name : files) {
    if (!FoldFile(name, folded, err)) return 2;
  }
  const auto gaps = folded.coverage.Gaps();
  const auto repeated = folded.repeated.Ranges();
  if (!repeated.empty()) {
    err << "gep-lab summarize: warning: seeds found more than once, counted once: "
        << study::FormatSeedRanges(repeated) << '\n';
  }
  if (!gaps.empty()) {
    err << "gep-lab summarize: warning: seeds missing: " << study::FormatSeedRanges(gaps) << '\n';
  }
  out << study::FormatSummary(folded.summary);
  out.flush();
  return repeated.empty() && gaps.empty() ? 0 : 1;
}

void AddSummarizeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "summarize", "Summarise result files of batches, such as the shards of one study");
  auto files = std::make_shared<std::vector<std::string>>();
  command->add_option("files", *files, "Result files (JSON lines) written by batch --out")
      ->type_name("FILE.jsonl")
      ->required();
  command->callback([&status, files] { status = Summarize(*files, std::cout, std::cerr); });
}

}  // namespace gep::lab
