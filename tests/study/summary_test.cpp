/*
 * Checks that StudySummary folds RunResult values into outcome counts, solution-generation
 * statistics, a histogram and the computational effort, all read back through the text
 * FormatSummary returns. Each test searches that text for exact lines, so spacing and wording are
 * part of what is checked. The last test covers SeedCoverage: Add reports a repeated seed, and
 * FormatSeedRanges writes the gaps that Gaps returns.
 */
#include "study/summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace gep::study {
namespace {

// Sets only the four fields the summary tests vary and leaves every other RunResult field at its
// default; recreations defaults to 0.
RunResult Result(std::uint32_t seed, run::Ending outcome, int lastGeneration, int recreations = 0) {
  RunResult result;
  result.seed = seed;
  result.outcome = outcome;
  result.lastGeneration = lastGeneration;
  result.recreations = recreations;
  return result;
}

TEST(StudySummaryTest, FoldsOutcomesAndSolutionGenerations) {
  StudySummary summary;
  summary.Add(Result(7, run::Ending::kSolved, 12));
  summary.Add(Result(3, run::Ending::kSolved, 4, 2));
  summary.Add(Result(5, run::Ending::kLastGeneration, 49));
  summary.Add(Result(4, run::Ending::kSolved, 20, 1));
  summary.Add(Result(6, run::Ending::kExtinct, 8));
  summary.Add(Result(8, run::Ending::kSolved, 5));
  const std::string text = FormatSummary(summary);
  // Solved in 4, 5, 12 and 20: the median is the mean of the middle two.
  EXPECT_NE(text.find("Runs: 6 (seeds 3 to 8)\n"), std::string::npos) << text;
  // Seeds 3 to 8 give six runs, four of them solved, so 4 / 6 is printed as 66.67%.
  EXPECT_NE(text.find("Solved: 4 (66.67%)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Unsolved after the last generation: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Died out: 1\n"), std::string::npos) << text;
  // Seed 3 re-created twice and seed 4 once: 3 re-creations spread over 2 runs.
  EXPECT_NE(text.find("Re-creations of generation 0: 3 (in 2 runs)\n"), std::string::npos);
  EXPECT_NE(text.find("Generation of solution: mean 10.25, median 8.5, minimum 4, maximum 20\n"),
            std::string::npos)
      << text;
  // P(4) = 1/6: R = ceil(4.60517 / 0.18232) = 26, I(4) = 30 * 5 * 26 = 3900;
  // P(5) = 2/6: R = 12, I = 2160; P(12) = 3/6: R = 7, I = 2730; P(20) = 4/6: R = 5, I = 3150.
  EXPECT_NE(text.find("Computational effort: E = 2160 individuals, at generation 5\n"),
            std::string::npos)
      << text;
  // A fifth solved run at 30 makes the solved generations 4, 5, 12, 20 and 30, so the median
  // becomes the middle value, 12.
  summary.Add(Result(9, run::Ending::kSolved, 30));
  EXPECT_NE(FormatSummary(summary).find("median 12,"), std::string::npos);
}

// Another experiment's generations size the histogram, its population I(g).
TEST(StudySummaryTest, SizedByTheExperimentsPopulationAndGenerations) {
  struct Case {
    int generations;
    int solvedAt;
    std::string lastBin;
    std::string effort;
  };
  const Case kCases[] = {
      {23, 22, "    20 to 22         1 #", "I(g) = 7 x (g + 1) x"},
      {120, 119, "   108 to 119        1 #", "E = 5880 individuals, at generation 119"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.generations);
    // With a population of 7 and P(119) = 1/2, R = ceil(4.60517 / 0.69315) = 7, so I(119) = 7 x
    // 120 x 7 = 5880.
    StudySummary summary = StudySummary::For(7, c.generations);
    summary.Add(Result(1, run::Ending::kSolved, c.solvedAt));
    summary.Add(Result(2, run::Ending::kLastGeneration, c.generations - 1));
    const std::string text = FormatSummary(summary);
    EXPECT_NE(text.find(c.lastBin), std::string::npos) << text;
    // No bin may end at the generation count itself, so the last bin stops at generations - 1.
    EXPECT_EQ(text.find(" to " + std::to_string(c.generations)), std::string::npos) << text;
    EXPECT_NE(text.find(c.effort), std::string::npos) << text;
  }
}

// A result file may state a limit near 2^31 - 1: the summary holds what its
// results reached, and its histogram's bins do not overflow.
TEST(StudySummaryTest, CostsWhatTheResultsReachNotTheLimit) {
  // The largest int; the tests below check that the histogram bins do not overflow at this limit.
  constexpr int kLimit = 2147483647;
  StudySummary summary = StudySummary::For(30, kLimit);
  summary.Add(Result(1, run::Ending::kSolved, 7));
  summary.Add(Result(2, run::Ending::kSolved, 3));
  // The size is the highest solved generation plus one (7 + 1), not the stated limit.
  EXPECT_EQ(summary.solvedAtGeneration.size(), 8U);
  const std::string text = FormatSummary(summary);
  EXPECT_NE(text.find("     0 to 214748364       2 #"), std::string::npos) << text;
  EXPECT_NE(text.find("  1932735285 to 2147483646       0 \n"), std::string::npos) << text;
  // P(3) = 0.5 gives I = 30 x 4 x 7 = 840, while P(7) = 1 gives 30 x 8 x 1 = 240, the smaller of
  // the two.
  EXPECT_NE(text.find("Computational effort: E = 240 individuals, at generation 7\n"),
            std::string::npos)
      << text;
}

TEST(StudySummaryTest, SameTextForAnyOrderOfTheSameResults) {
  std::vector<RunResult> results;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    // Every ninth seed is left unsolved, and the bool from seed % 13 == 0 becomes a recreation
    // count of 0 or 1.
    const int generation = static_cast<int>(seed * 7 % 50);
    results.push_back(seed % 9 == 0
                          ? Result(seed, run::Ending::kLastGeneration, 49)
                          : Result(seed, run::Ending::kSolved, generation, seed % 13 == 0));
  }
  StudySummary inOrder;
  for (const RunResult& result : results) inOrder.Add(result);
  // A fixed shuffle seed keeps the test repeatable while still changing the order the results are
  // added in.
  std::mt19937 shuffler(12345);
  std::shuffle(results.begin(), results.end(), shuffler);
  StudySummary shuffled;
  for (const RunResult& result : results) shuffled.Add(result);
  EXPECT_EQ(FormatSummary(inOrder), FormatSummary(shuffled));
}

TEST(StudySummaryTest, NoSolvedRunHasNoSolutionStatisticsOrEffort) {
  StudySummary summary;
  summary.Add(Result(1, run::Ending::kLastGeneration, 49));
  const std::string text = FormatSummary(summary);
  EXPECT_NE(text.find("Generation of solution: no run was solved\n"), std::string::npos);
  EXPECT_NE(text.find("Computational effort: none, since no run was solved\n"), std::string::npos);
  // A summary with no runs prints only its run count.
  EXPECT_EQ(FormatSummary(StudySummary{}), "Runs: 0\n");
}

TEST(SeedCoverageTest, FindsRepeatedAndMissingSeedsInAnyOrder) {
  struct Case {
    std::vector<std::uint32_t> seeds;
    std::vector<std::uint32_t> repeated;
    std::string gaps;
  };
  const Case kCases[] = {
      {{1, 2, 3, 4}, {}, ""},
      {{4, 3, 1, 2}, {}, ""},
      {{5, 1, 3}, {}, "2, 4"},
      {{1, 2, 2, 3, 1}, {2, 1}, ""},
      {{10, 20, 11, 19, 15}, {}, "12 to 14, 16 to 18"},
      {{4294967295, 4294967293, 0}, {}, "1 to 4294967292, 4294967294"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.seeds));
    SeedCoverage coverage;
    std::vector<std::uint32_t> repeated;
    for (const std::uint32_t seed : c.seeds) {
      // Add returns false for a seed it has already seen, so repeated lists the second sightings
      // in the order they came: 2, then 1.
      if (!coverage.Add(seed)) repeated.push_back(seed);
    }
    EXPECT_EQ(repeated, c.repeated);
    // Gaps fall between the lowest and highest seed seen. A lone seed is written as a number, a
    // run as "a to b", and entries are joined by ", "; the last case spans the whole uint32 range.
    EXPECT_EQ(FormatSeedRanges(coverage.Gaps()), c.gaps);
  }
}

}  // namespace
}  // namespace gep::study
