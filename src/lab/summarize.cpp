/*
 * Implements the summarize command. Summarize folds the given result files into one summary, warns
 * about repeated and missing seeds and prints the summary. AddSummarizeCommand registers the
 * subcommand, and its callback stores Summarize's status through the caller's reference.
 */
#include <iostream>

#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/options.hpp"
#include "lab/result_reader.hpp"
#include "lab/study_commands.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

int Summarize(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  FoldedResults folded;
  // A refusal is reported under the command's name and its status is returned; nothing is written
  // to out.
  if (const auto refusal = FoldResultFiles(files, folded))
    return Refuse("summarize", *refusal, err);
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
  // Warnings never stop the summary; they only turn the status from 0 to 1.
  return repeated.empty() && gaps.empty() ? 0 : 1;
}

void AddSummarizeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "summarize", "Summarise result files of batches, such as the shards of one study");
  // The parsed file list is shared with the callback, so it outlives this function.
  auto files = std::make_shared<std::vector<std::string>>();
  command->add_option("files", *files, "Result files (JSON lines) written by batch --out")
      ->type_name("FILE.jsonl")
      ->required();
  // status is captured by reference, so it must outlive the parsing of app.
  command->callback([&status, files] {
    status = GuardMemory("summarize", "the summary", std::cerr,
                         [&] { return Summarize(*files, std::cout, std::cerr); });
  });
}

}  // namespace gep::lab
