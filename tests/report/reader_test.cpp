#include "report/reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "run/start.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::report {
namespace {

using test_support::Fixture;

// The text up to and including line `count`.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(ReportReaderTest, ReadsAWholeRun) {
  const std::string text = Fixture("seed_1_report.txt");
  const auto runs = ParseReport(text);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  ASSERT_EQ(runs->size(), 1U);
  const ReportRun& run = (*runs)[0];
  EXPECT_EQ(run.text, text);
  EXPECT_EQ(run.firstLine, 1);
  ASSERT_EQ(run.listings.size(), 34U);
  EXPECT_EQ(run.listings[33].generation, 33);
  EXPECT_EQ(run.listings[1].firstLine, 73);
  const ListedChromosome& first = run.listings[0].chromosomes.at(1);
  EXPECT_EQ(first.symbols, "++*-a/aaaaaaa/-*a/+aaaaaaa*-+*aaaaaaaaa");
  EXPECT_EQ(first.fitnessText, "312.5882");
  EXPECT_EQ(first.fitness, 312.5882);
  EXPECT_EQ(run.ending, ReportEnding::kBestOfRun);
  ASSERT_TRUE(run.best.has_value());
  EXPECT_EQ(run.best->symbols, "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa");
  EXPECT_EQ(run.best->index, 5);
  EXPECT_EQ(run.best->fitness, 1000.0);
  EXPECT_EQ(run.listings[33].chromosomes[5].symbols, run.best->symbols);
}

// Runs appended to one file split at each header, whatever way each ended.
TEST(ReportReaderTest, SplitsAppendedRunsByTheirEnding) {
  test_support::UnreachableAt secondGeneration(1);
  const std::string finished = Fixture("seed_117_report.txt");
  const std::string extinct = test_support::ReportOf(1, {}, &secondGeneration);
  const std::string stopped = FirstLines(Fixture("seed_1_report.txt"), 40 + 32 * 3);
  const auto runs = ParseReport(finished + extinct + stopped);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  ASSERT_EQ(runs->size(), 3U);
  EXPECT_EQ((*runs)[0].text, finished);
  EXPECT_EQ((*runs)[0].ending, ReportEnding::kBestOfRun);
  EXPECT_EQ((*runs)[0].listings.size(), 50U);
  EXPECT_EQ((*runs)[1].text, extinct);
  EXPECT_EQ((*runs)[1].ending, ReportEnding::kExtinction);
  EXPECT_EQ((*runs)[1].listings.size(), 1U);
  EXPECT_FALSE((*runs)[1].best.has_value());
  EXPECT_EQ((*runs)[2].text, stopped);
  EXPECT_EQ((*runs)[2].ending, ReportEnding::kUnfinished);
  EXPECT_EQ((*runs)[2].listings.size(), 3U);
  const std::string before = finished + extinct;
  EXPECT_EQ((*runs)[2].firstLine, 1 + std::count(before.begin(), before.end(), '\n'));
}

// A run stopped (or out of memory) may end after any whole line, in the
// middle of a listing too: the rows it got to are kept apart from the whole
// listings, and the next run, if any, follows.
TEST(ReportReaderTest, AStoppedRunMayEndInTheMiddleOfAListing) {
  const std::string text = Fixture("seed_1_report.txt");
  const std::string next = Fixture("seed_117_report.txt");
  const ReportRun whole = ParseReport(text)->front();
  struct Case {
    const char* what;
    std::string run;
    std::size_t wholeListings;
    std::optional<std::size_t> cutRows;  // none when no listing was cut
  };
  const Case kCases[] = {
      {"five rows of generation 0", FirstLines(text, 46), 0, 5},
      {"only the heading of generation 0", FirstLines(text, 41), 0, 0},
      {"ten rows of generation 1", FirstLines(text, 40 + 32 + 11), 1, 10},
      {"every row of generation 1 but no empty line", FirstLines(text, 40 + 32 + 31), 2,
       std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const std::string& after : {std::string(), next}) {
      const auto runs = ParseReport(c.run + after);
      ASSERT_TRUE(runs) << runs.refusal().Text();
      ASSERT_EQ(runs->size(), after.empty() ? 1U : 2U);
      const ReportRun& run = runs->front();
      EXPECT_EQ(run.text, c.run);
      EXPECT_EQ(run.ending, ReportEnding::kUnfinished);
      EXPECT_EQ(run.listings.size(), c.wholeListings);
      ASSERT_EQ(run.cutListing.has_value(), c.cutRows.has_value());
      if (!c.cutRows) continue;
      EXPECT_EQ(run.cutListing->generation, static_cast<int>(c.wholeListings));
      ASSERT_EQ(run.cutListing->chromosomes.size(), *c.cutRows);
      for (std::size_t row = 0; row < *c.cutRows; ++row) {
        EXPECT_EQ(run.cutListing->chromosomes[row].symbols,
                  whole.listings[c.wholeListings].chromosomes[row].symbols);
      }
      // Generation 0's rows are those of the whole run, or none.
      const GenerationListing* first = FirstListing(run);
      EXPECT_EQ(first == nullptr, c.wholeListings == 0 && *c.cutRows == 0);
    }
  }
}

// A header's population is not taken at its word: a listing holds the rows
// its text holds, however many the header claims.
TEST(ReportReaderTest, AListingGrowsWithItsRowsNotTheStatedPopulation) {
  const std::string text =
      ReplaceFirst(ReplaceFirst(FirstLines(Fixture("seed_1_report.txt"), 42),
                                "Population size: 30\n", "Population size: 2000000000\n"),
                   "-[ 0]", "-[         0]");
  const auto runs = ParseReport(text);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  ASSERT_TRUE(runs->front().cutListing.has_value());
  EXPECT_EQ(runs->front().cutListing->chromosomes.size(), 1U);
}

TEST(ReportReaderTest, GivesBestAndAverageFitnessByGeneration) {
  const auto runs = ParseReport(Fixture("seed_117_report.txt"));
  ASSERT_TRUE(runs) << runs.refusal().Text();
  const ReportRun& run = (*runs)[0];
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
  const auto seed1 = ParseReport(Fixture("seed_1_report.txt"));
  ASSERT_TRUE(seed1);
  double sum = 0.0;
  for (const auto& chromosome : (*seed1)[0].listings[0].chromosomes) sum += chromosome.fitness;
  EXPECT_DOUBLE_EQ(AverageFitnessByGeneration((*seed1)[0])[0], sum / 30.0);
}

TEST(ReportReaderTest, NamesTheFirstLineItCannotRead) {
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
      {"header cut short", FirstLines(text, 10), "line 1: the run's header ends after 10 lines"},
      {"wrong index", ReplaceFirst(text, "-[ 3]", "-[ 4]"),
       "line 45: expected chromosome 3: 39 symbols of \"*+-/a\", \"-[ 3] = \" and a fitness"},
      {"unknown symbol", ReplaceFirst(text, "*-*a++", "*-*x++"),
       "line 42: expected chromosome 0: 39 symbols of \"*+-/a\", \"-[ 0] = \" and a fitness"},
      {"fitness above the maximum", ReplaceFirst(text, "= 312.5882", "= 1312.5882"),
       "line 43: expected chromosome 1: 39 symbols of \"*+-/a\", \"-[ 1] = \" and a fitness"},
      {"generation skipped", ReplaceFirst(text, "Generation N: 1\n", "Generation N: 2\n"),
       "line 73: expected \"Generation N: 1\""},
      {"no empty line after a listing",
       ReplaceFirst(text, "\n\nGeneration N: 1", "\nGeneration N: 1"),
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
      // A header's sizes are not taken at their word: the rows are read as the text holds them.
      {"a population no text holds",
       ReplaceFirst(text, "Population size: 30\n", "Population size: 2147483647\n"),
       "line 42: expected chromosome 0: 39 symbols of \"*+-/a\", \"-[         0] = \" and a "
       "fitness"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_support::ExpectRefusal(ParseReport(c.text), c.error);
  }
}

// An experiment of two terminals, a unary function, two genes linked by
// multiplication and 101 chromosomes, so that the listing's index field
// takes three places.
std::string TwoTerminalHeader() {
  return "Fitness cases: \n"
         "terminal a     terminal b     f(a,b)\n"
         "      1\t      2\t  5\n"
         "   -1.5\t    0.5\t  -0.25\n"
         "1.23457e+006\t      0\t  3\n"
         "\n"
         "Function and terminal set: \n"
         "+  *  Q  a  b  \n"
         "\n"
         "Population size: 101\n"
         "Number of generations: 5\n"
         "Head length: 2\n"
         "Gene length: 5\n"
         "Number of genes: 2\n"
         "Linking function: multiplication\n"
         "Chromosome length: 10\n"
         "\n"
         "Mutation rate: 0.05\n"
         "One-point recombination rate: 0.3\n"
         "Two-point recombination rate: 0.25\n"
         "Gene recombination rate: 0.1\n"
         "Gene transposition rate: 0.2\n"
         "IS transposition rate: 0.1\n"
         "Lengths of IS elements: 1\n"
         "RIS transposition rate: 0.15\n"
         "Lengths of RIS elements: 1, 2\n"
         "\n"
         "Number of fitness cases: 3\n"
         "Error type: absolute\n"
         "Selection range: 50\n"
         "Precision: 0.5\n"
         "Maximum fitness: 150\n"
         "\n";
}

// Generation 0 of the two-terminal experiment: chromosome i has fitness i
// (the last one, 100, below the maximum of 150), then the best of run.
std::string TwoTerminalRun() {
  std::string text = TwoTerminalHeader() + "Generation N: 0\n";
  for (int index = 0; index < 101; ++index) {
    const std::string digits = std::to_string(index);
    text += "+abab*Qbaa-[" + std::string(3 - digits.size(), ' ') + digits + "] = " + digits + "\n";
  }
  return text + "\nBest of run: \n+abab  *Qbaa-[100] = 100\n";
}

TEST(ReportReaderTest, ReadsTheHeaderOfAnyExperiment) {
  const std::string text = TwoTerminalRun();
  const auto runs = ParseReport(text);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  ASSERT_EQ(runs->size(), 1U);
  const ReportRun& run = (*runs)[0];
  const ReportHeader& header = run.header;
  const experiment::Experiment& experiment = header.experiment;
  EXPECT_EQ(experiment.cases.terminals, "ab");
  EXPECT_EQ(experiment.cases.inputs, (std::vector<double>{1, -1.5, 1234570, 2, 0.5, 0}));
  EXPECT_EQ(experiment.cases.targets, (std::vector<double>{5, -0.25, 3}));
  EXPECT_EQ(experiment.functions, "+*Q");
  EXPECT_EQ(header.symbols, "+*Qab");
  EXPECT_EQ(experiment.populationSize, 101);
  EXPECT_EQ(experiment.generations, 5);
  EXPECT_EQ(experiment.headLength, 2);
  EXPECT_EQ(header.geneLength, 5);
  EXPECT_EQ(experiment.genes, 2);
  EXPECT_EQ(experiment.linkingFunction, '*');
  EXPECT_EQ(header.chromosomeLength, 10);
  EXPECT_EQ(experiment.mutationRate, 0.05);
  EXPECT_EQ(experiment.twoPointRate, 0.25);
  EXPECT_EQ(experiment.geneTranspositionRate, 0.2);
  EXPECT_EQ(experiment.risRate, 0.15);
  EXPECT_EQ(experiment.isLengths, std::vector<int>{1});
  EXPECT_EQ(experiment.risLengths, (std::vector<int>{1, 2}));
  EXPECT_EQ(experiment.selectionRange, 50.0);
  EXPECT_EQ(experiment.precision, 0.5);
  EXPECT_EQ(experiment.roulettePoints, 1010);
  EXPECT_EQ(header.maxFitness, 150.0);

  ASSERT_EQ(run.listings.size(), 1U);
  ASSERT_EQ(run.listings[0].chromosomes.size(), 101U);
  EXPECT_EQ(run.listings[0].chromosomes[100].symbols, "+abab*Qbaa");
  EXPECT_EQ(run.listings[0].chromosomes[100].fitness, 100.0);
  ASSERT_TRUE(run.best.has_value());
  EXPECT_EQ(run.best->symbols, "+abab*Qbaa");
  EXPECT_EQ(run.best->index, 100);
  EXPECT_EQ(BestFitnessByGeneration(run), std::vector<double>{100.0});
  EXPECT_EQ(AverageFitnessByGeneration(run), std::vector<double>{5050.0 * (1.0 / 101.0)});
  EXPECT_EQ(run.text, text);
}

// The program's own report states the default experiment; only the targets
// lose digits in print.
TEST(ReportReaderTest, ReadsTheDefaultExperimentFromTheProgramsHeader) {
  const auto runs = ParseReport(Fixture("seed_1_report.txt"));
  ASSERT_TRUE(runs) << runs.refusal().Text();
  const ReportHeader& header = (*runs)[0].header;
  const experiment::Experiment& read = header.experiment;
  const experiment::Experiment stated;
  EXPECT_EQ(read.cases.terminals, stated.cases.terminals);
  EXPECT_EQ(read.cases.inputs, stated.cases.inputs);
  ASSERT_EQ(read.cases.caseCount(), stated.cases.caseCount());
  for (int k = 0; k < read.cases.caseCount(); ++k) {
    const auto index = static_cast<std::size_t>(k);
    EXPECT_NEAR(read.cases.targets[index], stated.cases.targets[index],
                5e-6 * stated.cases.targets[index]);
  }
  EXPECT_EQ(read.functions, stated.functions);
  EXPECT_EQ(header.symbols, "*+-/a");
  EXPECT_EQ(read.populationSize, stated.populationSize);
  EXPECT_EQ(read.generations, stated.generations);
  EXPECT_EQ(read.headLength, stated.headLength);
  EXPECT_EQ(read.genes, stated.genes);
  EXPECT_EQ(read.linkingFunction, stated.linkingFunction);
  EXPECT_EQ(read.mutationRate, stated.mutationRate);
  EXPECT_EQ(read.onePointRate, stated.onePointRate);
  EXPECT_EQ(read.twoPointRate, stated.twoPointRate);
  EXPECT_EQ(read.geneRecombinationRate, stated.geneRecombinationRate);
  EXPECT_EQ(read.geneTranspositionRate, stated.geneTranspositionRate);
  EXPECT_EQ(read.isRate, stated.isRate);
  EXPECT_EQ(read.isLengths, stated.isLengths);
  EXPECT_EQ(read.risRate, stated.risRate);
  EXPECT_EQ(read.risLengths, stated.risLengths);
  EXPECT_EQ(read.selectionRange, stated.selectionRange);
  EXPECT_EQ(read.precision, stated.precision);
  EXPECT_EQ(read.roulettePoints, stated.roulettePoints);
  EXPECT_EQ(header.geneLength, 13);
  EXPECT_EQ(header.chromosomeLength, 39);
  EXPECT_EQ(header.maxFitness, 1000.0);
}

// A count of constants beyond any experiment's would make a symbol set as long as itself.
TEST(ReportReaderTest, RefusesMoreConstantsThanAGeneCanHave) {
  experiment::Experiment withConstants;
  withConstants.constants = 2;
  std::ostringstream report;
  run::Replay(1, withConstants, report);
  const std::string text = report.str();
  ASSERT_NE(text.find("Constants per gene: 2\n"), std::string::npos) << text.substr(0, 2000);
  test_support::ExpectRefusal(
      ParseReport(
          ReplaceFirst(text, "Constants per gene: 2\n", "Constants per gene: 2147483647\n")),
      "line 1: the header states 2147483647 constants a gene, more than 10");
}

TEST(ReportReaderTest, RefusesAHeaderOrListingThatDisagreesWithItself) {
  const std::string text = TwoTerminalRun();
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"function of other terminals", ReplaceFirst(text, "f(a,b)", "f(a)"),
       "line 2: expected \"terminal x     \" for each terminal, a distinct lowercase letter, and "
       "\"f(\" the terminals \")\""},
      {"terminal repeated", ReplaceFirst(text, "terminal b     f(a,b)", "terminal a     f(a,a)"),
       "line 2: expected \"terminal x     \" for each terminal, a distinct lowercase letter, and "
       "\"f(\" the terminals \")\""},
      {"case without its second terminal", ReplaceFirst(text, "    0.5\t", ""),
       "line 4: expected a fitness case: each terminal's value in 7 places and a tab, then two "
       "spaces and the target"},
      {"case value out of its field", ReplaceFirst(text, "      1\t", "     1\t"),
       "line 3: expected a fitness case: each terminal's value in 7 places and a tab, then two "
       "spaces and the target"},
      {"terminals out of order in the set", ReplaceFirst(text, "a  b  \n", "b  a  \n"),
       "line 8: expected each function once, then the terminals \"ab\", every symbol followed by "
       "two spaces"},
      {"unknown function", ReplaceFirst(text, "+  *  Q", "+  x  Q"),
       "line 8: expected each function once, then the terminals \"ab\", every symbol followed by "
       "two spaces"},
      {"gene length of another head", ReplaceFirst(text, "Gene length: 5", "Gene length: 6"),
       "line 13: expected \"Gene length: 5\" for that head length and function set"},
      {"chromosome length of other genes",
       ReplaceFirst(text, "Chromosome length: 10", "Chromosome length: 15"),
       "line 16: expected \"Chromosome length: 10\", the genes' length"},
      {"unknown linking word", ReplaceFirst(text, "multiplication", "product"),
       "line 15: expected \"Linking function: \" and addition, subtraction, multiplication, "
       "division, remainder, power, minimum, maximum, logical and, logical or, exclusive or, "
       "not and or not or"},
      {"lengths without spaces", ReplaceFirst(text, "1, 2\n", "1,2\n"),
       "line 26: expected \"Lengths of RIS elements: \" and whole numbers from 1 separated by "
       "\", \""},
      {"case count of another table",
       ReplaceFirst(text, "Number of fitness cases: 3", "Number of fitness cases: 10"),
       "line 28: expected \"Number of fitness cases: 3\", the cases listed above"},
      {"index in two places", ReplaceFirst(text, "-[  7]", "-[ 7]"),
       "line 42: expected chromosome 7: 10 symbols of \"+*Qab\", \"-[  7] = \" and a fitness"},
      {"fitness above the stated maximum", ReplaceFirst(text, "-[ 50] = 50", "-[ 50] = 151"),
       "line 85: expected chromosome 50: 10 symbols of \"+*Qab\", \"-[ 50] = \" and a fitness"},
      {"best of run without its genes apart",
       ReplaceFirst(text, "+abab  *Qbaa-[100]", "+abab*Qbaa-[100]"),
       "line 138: expected the best chromosome: two genes two spaces apart, \"-[\", its index, "
       "\"] = \" and its fitness"},
      {"best of run past the population", ReplaceFirst(text, "  *Qbaa-[100]", "  *Qbaa-[101]"),
       "line 138: expected the best chromosome: two genes two spaces apart, \"-[\", its index, "
       "\"] = \" and its fitness"},
      {"no fitness case",
       ReplaceFirst(
           text, "      1\t      2\t  5\n   -1.5\t    0.5\t  -0.25\n1.23457e+006\t      0\t  3\n",
           ""),
       "line 3: expected a fitness case"},
      {"wrong label", ReplaceFirst(text, "Number of generations: 5", "Generations: 5"),
       "line 11: expected \"Number of generations: \" and its value"},
      {"count that is not a number", ReplaceFirst(text, "Head length: 2", "Head length: two"),
       "line 12: expected \"Head length: \" and a whole number from 1"},
      {"count of zero", ReplaceFirst(text, "Population size: 101", "Population size: 0"),
       "line 10: expected \"Population size: \" and a whole number from 1"},
      // Read line by line, with nothing made for the chromosomes the file does not hold.
      {"population far beyond the listing",
       ReplaceFirst(text, "Population size: 101", "Population size: 2147483647"),
       "line 35: expected chromosome 0: 10 symbols of \"+*Qab\", \"-[         0] = \" and a "
       "fitness"},
      {"rate with a stray character",
       ReplaceFirst(text, "Mutation rate: 0.05", "Mutation rate: 0.05x"),
       "line 18: expected \"Mutation rate: \" and a number"},
      {"number that is not finite", ReplaceFirst(text, "Precision: 0.5", "Precision: inf"),
       "line 31: expected \"Precision: \" and a number"},
      {"length of zero",
       ReplaceFirst(text, "Lengths of IS elements: 1", "Lengths of IS elements: 0"),
       "line 24: expected \"Lengths of IS elements: \" and whole numbers from 1 separated by \", "
       "\""},
      {"other error type", ReplaceFirst(text, "Error type: absolute", "Error type: relative"),
       "line 29: expected \"Error type: absolute\""},
      {"no empty line between groups",
       ReplaceFirst(text, "Chromosome length: 10\n\n", "Chromosome length: 10\n"),
       "line 17: expected an empty line"},
      {"header cut by a listing", FirstLines(text, 20) + "Generation N: 0\n",
       "line 1: the run's header ends after 20 lines"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_support::ExpectRefusal(ParseReport(c.text), c.error);
  }
}

// The header comparison names the first line group that disagrees, in the
// header's order, and compares numbers as the header prints them.
TEST(HeaderDisagreementTest, NamesTheFirstDifferenceAsPrinted) {
  const auto runs = ParseReport(Fixture("seed_1_report.txt"));
  ASSERT_TRUE(runs) << runs.refusal().Text();
  const ReportHeader& header = runs->at(0).header;
  struct Case {
    const char* what;
    std::function<void(experiment::Experiment&)> change;
    std::optional<std::string> states;
  };
  using experiment::Experiment;
  const Case kCases[] = {
      {"the same experiment", [](Experiment&) {}, std::nullopt},
      {"a difference below the sixth digit", [](Experiment& e) { e.selectionRange = 100.0000001; },
       std::nullopt},
      {"terminals", [](Experiment& e) { e.cases.terminals = "x"; },
       "terminals \"a\" where the experiment has \"x\""},
      {"case count",
       [](Experiment& e) {
         e.cases.inputs.pop_back();
         e.cases.targets.pop_back();
       },
       "number of fitness cases 10 where the experiment has 9"},
      {"functions before population size",
       [](Experiment& e) {
         e.populationSize = 31;
         e.functions = "+-*/";
       },
       "functions \"*+-/\" where the experiment has \"+-*/\""},
      {"generations", [](Experiment& e) { e.generations = 49; },
       "number of generations 50 where the experiment has 49"},
      {"head length", [](Experiment& e) { e.headLength = 7; },
       "head length 6 where the experiment has 7"},
      {"linking function", [](Experiment& e) { e.linkingFunction = 'P'; },
       "linking function \"+\" where the experiment has \"P\""},
      {"an abbreviation keeps its capitals", [](Experiment& e) { e.isRate = 0.2; },
       "IS transposition rate 0.1 where the experiment has 0.2"},
      {"lengths",
       [](Experiment& e) {
         e.risLengths = {1, 2};
       },
       "lengths of RIS elements 1, 2, 3 where the experiment has 1, 2"},
      {"precision", [](Experiment& e) { e.precision = 0.02; },
       "precision 0.01 where the experiment has 0.02"},
      {"a case's value after every key",
       [](Experiment& e) {
         e.cases.targets[3] += 1.0;
         e.precision = 0.02;
       },
       "precision 0.01 where the experiment has 0.02"},
      {"a case's value", [](Experiment& e) { e.cases.targets[3] += 1.0; },
       "fitness case 3 (1.2794, target 7.68979) where the experiment has (1.2794, target "
       "8.68979)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    experiment::Experiment experiment;
    c.change(experiment);
    EXPECT_EQ(HeaderDisagreement(header, experiment), c.states);
  }
}

}  // namespace
}  // namespace gep::report
