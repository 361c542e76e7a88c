#include "lab/silent_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/report.hpp"
#include "study/result.hpp"

namespace gep::lab {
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
    driver::AppendGeneral(text, *std::ranges::max_element(fitnesses), 7);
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

// A silent run yields what the report of the same seed shows: the last
// listing's best chromosome and each listing's best fitness.
TEST(SilentRunTest, ResultAgreesWithTheKeptReport) {
  struct Case {
    std::uint32_t seed;
    const char* fixture;
    study::Outcome outcome;
    int lastGeneration;
    const char* bestChromosome;
  };
  const Case kCases[] = {
      {1, "seed_1_report.txt", study::Outcome::kSolved, 33,
       "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa"},
      {117, "seed_117_report.txt", study::Outcome::kLastGeneration, 49,
       "+++/a+aaaaaaa*/+a+aaaaaaaa**/**aaaaaaaa"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const study::RunResult result =
        study::MakeRunResult(c.seed, RunSilently(c.seed), /*withFormula=*/false);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.lastGeneration, c.lastGeneration);
    EXPECT_EQ(result.bestChromosome, c.bestChromosome);
    EXPECT_EQ(result.recreations, 0);
    EXPECT_EQ(result.formula, "");
    std::vector<std::string> best;
    for (const double fitness : result.bestByGeneration) {
      best.emplace_back();
      driver::AppendGeneral(best.back(), fitness, 7);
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

}  // namespace
}  // namespace gep::lab
