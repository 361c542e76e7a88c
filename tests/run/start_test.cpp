#include "run/start.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/format.hpp"
#include "study/result.hpp"
#include "support/report_files.hpp"

namespace gep::run {
namespace {

// The best fitness of every listing in a kept report, as the report prints it.
std::vector<std::string> ListedBestFitnesses(const std::string& fixture) {
  std::ifstream report(std::filesystem::path(GEP_FIXTURE_DIR) / fixture);
  std::vector<std::string> best;
  std::vector<double> fitnesses;
  std::string line;
  const auto close = [&] {
    if (fitnesses.empty()) return;
    std::string text;
    report::AppendGeneral(text, *std::ranges::max_element(fitnesses), report::kListingDigits);
    best.push_back(text);
    fitnesses.clear();
  };
  while (std::getline(report, line)) {
    if (line.rfind("Generation N: ", 0) == 0) close();
    const std::size_t equals = line.find("] = ");
    if (line.size() > 39 && line.compare(39, 2, "-[") == 0 && equals != std::string::npos) {
      fitnesses.push_back(std::stod(line.substr(equals + 4)));
    }
  }
  close();
  return best;
}

// A quiet run yields what the report of the same seed shows: the last
// listing's best chromosome and each listing's best fitness.
TEST(QuietRunTest, ResultAgreesWithTheKeptReport) {
  struct Case {
    std::uint32_t seed;
    const char* fixture;
    Ending outcome;
    int lastGeneration;
    const char* bestChromosome;
  };
  const Case kCases[] = {
      {1, "seed_1_report.txt", Ending::kSolved, 33, "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa"},
      {117, "seed_117_report.txt", Ending::kLastGeneration, 49,
       "+++/a+aaaaaaa*/+a+aaaaaaaa**/**aaaaaaaa"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const study::RunResult result = study::MakeRunResult(
        c.seed, RunQuietly(c.seed, experiment::Experiment{}), /*withFormula=*/false);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.lastGeneration, c.lastGeneration);
    EXPECT_EQ(result.bestChromosome, c.bestChromosome);
    EXPECT_EQ(result.recreations, 0);
    EXPECT_EQ(result.formula, "");
    std::vector<std::string> best;
    for (const double fitness : result.bestByGeneration) {
      best.emplace_back();
      report::AppendGeneral(best.back(), fitness, report::kListingDigits);
    }
    EXPECT_EQ(best, ListedBestFitnesses(c.fixture));
    EXPECT_EQ(result.bestFitness, result.bestByGeneration.back());
    ASSERT_EQ(result.averageByGeneration.size(), result.bestByGeneration.size());
    for (std::size_t g = 0; g < best.size(); ++g) {
      EXPECT_GT(result.averageByGeneration[g], 0.0);
      EXPECT_LE(result.averageByGeneration[g], result.bestByGeneration[g]);
    }
  }
}

// The program's run with a report: the report reaches its stream whole even
// when the file cannot be opened a second time, and the console shows the
// name with its control bytes escaped, as gep does.
TEST(RunWithConsoleTest, NameThatCannotBeReopenedIsShownEscaped) {
  const std::string name = "/no-such-gep-directory/\x1b[2Jrun.txt";
  std::ostringstream file;
  std::ostringstream console;
  const ReportFile report{file, name};
  const ConsoleRun run = RunWithConsole(1, experiment::Experiment{}, console, &report);
  EXPECT_EQ(console.str(),
            "Unable to open /no-such-gep-directory/\\x1b[2Jrun.txt for appending.\n" +
                test_support::GenerationLines(0, 33));
  EXPECT_EQ(file.str(), test_support::Fixture("seed_1_report.txt"));
  EXPECT_EQ(run.summary.ending, Ending::kSolved);
  EXPECT_FALSE(run.lostReportLines);
}

// Without a report the program's run shows only its generations.
TEST(RunWithConsoleTest, WithoutAReportOnlyTheGenerationsAreShown) {
  std::ostringstream console;
  const ConsoleRun run = RunWithConsole(117, experiment::Experiment{}, console, nullptr);
  EXPECT_EQ(console.str(), test_support::GenerationLines(0, 49));
  EXPECT_EQ(run.summary.ending, Ending::kLastGeneration);
  EXPECT_FALSE(run.lostReportLines);
}

}  // namespace
}  // namespace gep::run
