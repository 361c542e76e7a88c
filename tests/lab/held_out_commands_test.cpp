/*
 * Runs the study commands on a fixture whose twelve cases are split into training and held-out
 * test cases by test_fraction, and checks that each command reports both sets of figures
 * consistently. One run's console line yields the best chromosome, and decode rescores it to the
 * very same training and test figures. A batch writes separate train and test objects per run to a
 * JSONL file, and summarize of that file reproduces the batch's own summary. A fraction that
 * leaves one side of the split empty is refused with status 2 before anything reaches the console.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lab/decode.hpp"
#include "lab/options.hpp"
#include "lab/study_commands.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

using test_support::ReadFile;

// ScratchDirectoryTest supplies Path, which places files such as held.jsonl in a scratch folder of
// the test.
class HeldOutCommandsTest : public test_support::ScratchDirectoryTest {
 protected:
  // The two-terminal fixture with a quarter of its twelve cases held out.
  static ExperimentOptions HeldOut() {
    // test_fraction=0.25 of 12 cases gives 3 test and 9 training cases, which the batch results'
    // case_count and test_case_count confirm.
    return {std::string(GEP_FIXTURE_DIR) + "/two_terminal_experiment.toml",
            {"test_fraction=0.25", "generations=10"}};
  }
};

// The figures after `label` up to the line's end or the next "; ".
std::string FiguresAfter(const std::string& text, const std::string& label) {
  const std::size_t start = text.find(label);
  // A missing label yields an empty string, so a later comparison fails visibly instead of substr
  // throwing.
  if (start == std::string::npos) return "";
  const std::size_t from = start + label.size();
  // find_first_of stops at the first ';' or newline. If neither follows, npos minus from is a huge
  // length and substr takes the rest of the text.
  return text.substr(from, text.find_first_of(";\n", from) - from);
}

TEST_F(HeldOutCommandsTest, RunBatchSummarizeAndDecodeGiveTrainingAndTestFigures) {
  std::ostringstream console, err;
  ASSERT_EQ(RunSeed({"3", std::nullopt, HeldOut()}, console, err), 0) << err.str();
  // rfind takes the last "seed 3: " line, so the figures come from the run's closing report.
  const std::string line = console.str().substr(console.str().rfind("seed 3: "));
  const std::string training = FiguresAfter(line, "; training ");
  const std::string test = FiguresAfter(line, "; test ");
  EXPECT_TRUE(training.starts_with("rmse ")) << line;
  EXPECT_NE(training.find(", mae "), std::string::npos) << line;
  EXPECT_NE(test.find(", r2 "), std::string::npos) << line;

  // decode scores the best chromosome on the same cases: the same figures.
  const std::string best = line.substr(line.find("best chromosome ") + 16);
  std::ostringstream decoded, decodeErr;
  // decode is given the same resolved experiment, held-out split included, so it scores against
  // the same cases as the run.
  const auto experiment = ResolveExperiment(HeldOut());
  ASSERT_TRUE(experiment);
  ASSERT_EQ(Decode(best.substr(0, best.find(',')), decoded, decodeErr, *experiment), 0)
      << decodeErr.str();
  // decode's "Training: " and "Test: " lines must match the run's figures exactly, not just
  // approximately.
  EXPECT_EQ(FiguresAfter(decoded.str(), "\nTraining: "), training) << decoded.str();
  EXPECT_EQ(FiguresAfter(decoded.str(), "\nTest: "), test) << decoded.str();

  // Six runs on two jobs, so the JSONL file and the summary gather results from more than one
  // worker.
  BatchOptions options{.runs = "6", .jobs = "2", .out = Path("held.jsonl")};
  options.experiment = HeldOut();
  std::ostringstream batchOut, batchErr;
  ASSERT_EQ(Batch(options, batchOut, batchErr), 0) << batchErr.str();
  const std::string results = ReadFile(Path("held.jsonl"));
  EXPECT_NE(results.find(",\"train\":{\"rmse\":"), std::string::npos) << results;
  EXPECT_NE(results.find("},\"test\":{\"rmse\":"), std::string::npos) << results;
  // 9 training and 3 test cases, that is 0.25 of twelve held out.
  EXPECT_NE(results.find(",\"case_count\":9,\"test_case_count\":3}"), std::string::npos);
  const std::string summary = batchOut.str();
  EXPECT_NE(summary.find("\nTest R^2: median "), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nTest R^2 of at least 0.999: "), std::string::npos) << summary;

  std::ostringstream summarized, summarizeErr;
  ASSERT_EQ(Summarize({Path("held.jsonl")}, summarized, summarizeErr), 0) << summarizeErr.str();
  // summarize prints the batch summary up to, but not including, the "Runs per second: " line.
  EXPECT_EQ(summarized.str(), summary.substr(0, summary.find("Runs per second: ")));
}

TEST_F(HeldOutCommandsTest, OtherCasesWithoutTestDataCarryTrainingFiguresOnly) {
  ExperimentOptions experiment = HeldOut();
  // Replacing the settings drops test_fraction=0.25, so nothing is held out and no test figures
  // appear.
  experiment.settings = {"generations=2"};
  std::ostringstream console, err;
  ASSERT_EQ(RunSeed({"3", std::nullopt, experiment}, console, err), 0) << err.str();
  EXPECT_NE(console.str().find("; training rmse "), std::string::npos) << console.str();
  EXPECT_EQ(console.str().find("; test "), std::string::npos) << console.str();
}

TEST_F(HeldOutCommandsTest, HeldOutDataThatCannotBeUsedIsRefusedWithStatusTwo) {
  ExperimentOptions experiment = HeldOut();
  // 0.01 of 12 cases rounds to 0 test cases, and a split needs at least one case on each side.
  experiment.settings = {"test_fraction=0.01"};
  std::ostringstream console, err;
  EXPECT_EQ(RunSeed({"3", std::nullopt, experiment}, console, err), 2);
  EXPECT_EQ(err.str(),
            "gep-lab run: --set: test_fraction: 0.01 of 12 cases makes 0 test cases: a split needs "
            "at least one case on each side\n");
  EXPECT_EQ(console.str(), "");
}

}  // namespace
}  // namespace gep::lab
