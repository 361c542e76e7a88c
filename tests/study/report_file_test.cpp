/*
 * Tests ParseReport on fixture reports: one whole run, several runs appended into one text, the
 * per-generation best and average fitness it yields, and the error naming the first line it cannot
 * read. FirstLines and ReplaceFirst cut or edit a fixture's text to build the unfinished and
 * malformed inputs.
 */
#include "study/report_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/report_files.hpp"

namespace gep::study {
namespace {

using test_support::Fixture;

// The text up to and including line `count`.
std::string FirstLines(const std::string& text, int count) {
  // Each step moves `end` just past the next line end, so on "x\ny\nz\n" with count 2 it stops at
  // 4 and keeps "x\ny\n"; the text must hold at least `count` line ends.
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Takes the text by value so the fixture is left as it was; `from` must occur in it.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(ReportFileTest, ReadsAWholeRun) {
  const std::string text = Fixture("seed_1_report.txt");
  const ParsedReport report = ParseReport(text);
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.runs.size(), 1U);
  const ReportRun& run = report.runs[0];
  EXPECT_EQ(run.text, text);
  EXPECT_EQ(run.firstLine, 1);
  ASSERT_EQ(run.listings.size(), 34U);
  EXPECT_EQ(run.listings[33].generation, 33);
  EXPECT_EQ(run.listings[1].firstLine, 73);
  const ListedChromosome& first = run.listings[0].chromosomes.at(1);
  EXPECT_EQ(first.symbols, "++*-a/aaaaaaa/-*a/+aaaaaaa*-+*aaaaaaaaa");
  EXPECT_EQ(first.fitnessText, "312.5882");
  // The text keeps the digits as written, while the parsed value equals the same literal exactly.
  EXPECT_EQ(first.fitness, 312.5882);
  EXPECT_EQ(run.ending, ReportEnding::kBestOfRun);
  ASSERT_TRUE(run.best.has_value());
  EXPECT_EQ(run.best->symbols, "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa");
  EXPECT_EQ(run.best->index, 5);
  EXPECT_EQ(run.best->fitness, 1000.0);
  // The best of run appears at its index in the last generation's listing.
  EXPECT_EQ(run.listings[33].chromosomes[5].symbols, run.best->symbols);
}

// Runs appended to one file split at each header, whatever way each ended.
TEST(ReportFileTest, SplitsAppendedRunsByTheirEnding) {
  // The test expects the report built with this to end by extinction after a single listing.
  test_support::UnreachableAt secondGeneration(1);
  const std::string finished = Fixture("seed_117_report.txt");
  const std::string extinct = test_support::ReportOf(1, &secondGeneration);
  const std::string stopped = FirstLines(Fixture("seed_1_report.txt"), 40 + 32 * 3);
  const ParsedReport report = ParseReport(finished + extinct + stopped);
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.runs.size(), 3U);
  EXPECT_EQ(report.runs[0].text, finished);
  EXPECT_EQ(report.runs[0].ending, ReportEnding::kBestOfRun);
  EXPECT_EQ(report.runs[0].listings.size(), 50U);
  EXPECT_EQ(report.runs[1].text, extinct);
  EXPECT_EQ(report.runs[1].ending, ReportEnding::kExtinction);
  EXPECT_EQ(report.runs[1].listings.size(), 1U);
  EXPECT_FALSE(report.runs[1].best.has_value());
  EXPECT_EQ(report.runs[2].text, stopped);
  EXPECT_EQ(report.runs[2].ending, ReportEnding::kUnfinished);
  EXPECT_EQ(report.runs[2].listings.size(), 3U);
  const std::string before = finished + extinct;
  // A run's first line is one more than the count of line ends in all the text before it.
  EXPECT_EQ(report.runs[2].firstLine, 1 + std::count(before.begin(), before.end(), '\n'));
}

TEST(ReportFileTest, GivesBestAndAverageFitnessByGeneration) {
  const ParsedReport report = ParseReport(Fixture("seed_117_report.txt"));
  ASSERT_EQ(report.error, "");
  const ReportRun& run = report.runs[0];
  const std::vector<double> best = BestFitnessByGeneration(run);
  const std::vector<double> average = AverageFitnessByGeneration(run);
  ASSERT_EQ(best.size(), 50U);
  ASSERT_EQ(average.size(), 50U);
  // The best of run is the best of the last generation.
  EXPECT_EQ(best.back(), run.best->fitness);
  // Elitism keeps the best chromosome, so the best never falls.
  for (std::size_t g = 0; g < best.size(); ++g) {
    SCOPED_TRACE(g);
    if (g > 0) {
      EXPECT_GE(best[g], best[g - 1]);
    }
    EXPECT_GT(average[g], 0.0);
    EXPECT_LE(average[g], best[g]);
  }
  // Generation 0 of seed 1 lists fitnesses whose sum the test works out alone.
  const ParsedReport seed1 = ParseReport(Fixture("seed_1_report.txt"));
  // The mean is over 30 chromosomes, the size of each listing.
  double sum = 0.0;
  for (const auto& chromosome : seed1.runs[0].listings[0].chromosomes) sum += chromosome.fitness;
  EXPECT_DOUBLE_EQ(AverageFitnessByGeneration(seed1.runs[0])[0], sum / 30.0);
}

TEST(ReportFileTest, NamesTheFirstLineItCannotRead) {
  const std::string text = Fixture("seed_1_report.txt");
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"empty", "", "line 1: no report: the file is empty"},
      {"no final line end", text.substr(0, text.size() - 1),
       "line 1130: the last line has no line end"},
      {"text before the header", "notes\n" + text,
       "line 1: expected the header line \"Fitness cases: \""},
      {"header cut short", FirstLines(text, 10),
       "line 1: the run's header ends after 10 lines"},
      {"listing cut short", FirstLines(text, 46),
       "line 47: the listing of generation 0 ends after 5 of its 30 chromosomes"},
      {"wrong index", ReplaceFirst(text, "-[ 3]", "-[ 4]"),
       "line 45: expected chromosome 3: 39 symbols of \"*+-/a\", \"-[ 3] = \" and a fitness"},
      {"unknown symbol", ReplaceFirst(text, "*-*a++", "*-*x++"),
       "line 42: expected chromosome 0: 39 symbols of \"*+-/a\", \"-[ 0] = \" and a fitness"},
      {"fitness above the maximum", ReplaceFirst(text, "= 312.5882", "= 1312.5882"),
       "line 43: expected chromosome 1: 39 symbols of \"*+-/a\", \"-[ 1] = \" and a fitness"},
      {"generation skipped", ReplaceFirst(text, "Generation N: 1\n", "Generation N: 2\n"),
       "line 73: expected \"Generation N: 1\""},
      {"no empty line after a listing", ReplaceFirst(text, "\n\nGeneration N: 1", "\nGeneration N: 1"),
       "line 72: expected the empty line after a listing"},
      {"text after the best of run", text + "notes\n",
       "line 1131: expected the next run's header after the run's last line"},
      {"stray line", ReplaceFirst(text, "\nGeneration N: 1\n", "\nnotes\n"),
       "line 73: expected a generation listing, \"Best of run: \" or the end of the population"},
      {"best of run without genes apart",
       ReplaceFirst(text, "**+*a/aaaaaaa  ++-*-+aaaaaaa  **a+-*aaaaaaa",
                    "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa"),
       "line 1130: expected the best chromosome: three genes two spaces apart, \"-[\", its "
       "index, \"] = \" and its fitness"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ParsedReport report = ParseReport(c.text);
    EXPECT_EQ(report.error, c.error);
    // Any error leaves no runs at all, not the runs read before it.
    EXPECT_TRUE(report.runs.empty());
  }
}

}  // namespace
}  // namespace gep::study
