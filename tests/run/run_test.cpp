#include "run/run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run/start.hpp"
#include "selection/measures.hpp"
#include "study/score.hpp"
#include "support/report_files.hpp"
#include "support/two_thousand_cases.hpp"
#include "support/vector_widths.hpp"

namespace gep::run {
namespace {

using test_support::kTwoThousand;
using test_support::TwoThousandCases;

using test_support::Fixture;
using test_support::GenerationLines;
using test_support::ReportBefore;
using test_support::UnreachableAt;

// What the console shows where the report file is opened a second time.
constexpr const char* kReopened = "[open][close]";

// Marks on the console when the report file would be opened and closed again.
class MarkingReopener final : public ReportReopener {
 public:
  explicit MarkingReopener(std::ostream& console) : console_(console) {}
  void Open() override {
    console_ << "[open]";
    ++opens;
  }
  void Close() override { console_ << "[close]"; }
  int opens = 0;

 private:
  std::ostream& console_;
};

struct MemoryRun {
  RunSummary summary;
  std::string report;
  std::string console;
  int populations = 0;
};

MemoryRun RunInMemory(std::uint32_t seed,
                      const experiment::Experiment& experiment = experiment::Experiment{},
                      ScoringCases* scoringCases = nullptr) {
  std::ostringstream report;
  std::ostringstream console;
  MarkingReopener reopener(console);
  const RunSummary summary =
      Replay(seed, experiment, report,
             {.console = &console, .reopener = &reopener, .scoringCases = scoringCases});
  return {summary, report.str(), console.str(), reopener.opens};
}

TEST(RunTest, FirstGenerationThatScoresNothingIsReplacedAndRunAgain) {
  UnreachableAt firstAttempt(0);
  const MemoryRun run = RunInMemory(1, {}, &firstAttempt);
  EXPECT_EQ(run.populations, 2);
  // The file is held open again while each first population is made, before its line.
  const std::string twoFirstGenerations =
      std::string(kReopened) + "Gen. N: 0\n" + kReopened + "Gen. N: 0\nGen. N: 1\n";
  EXPECT_EQ(run.console.substr(0, twoFirstGenerations.size()), twoFirstGenerations);
  const std::string header = ReportBefore(Fixture("seed_1_report.txt"), 0);
  ASSERT_EQ(run.report.substr(0, header.size()), header);
  // The discarded population leaves no trace: the first listing is generation 0
  // of the new one, different from the seed's usual first population.
  const std::string afterHeader = run.report.substr(header.size());
  EXPECT_EQ(afterHeader.rfind("Generation N: 0\n", 0), 0U);
  EXPECT_EQ(afterHeader.find("Generation N: 0\n", 1), std::string::npos);
  EXPECT_NE(afterHeader.substr(0, 200), Fixture("seed_1_report.txt").substr(header.size(), 200));
  EXPECT_NE(run.summary.ending, Ending::kExtinct);
}

TEST(RunTest, LaterGenerationThatScoresNothingEndsInExtinction) {
  UnreachableAt secondGeneration(1);
  const MemoryRun run = RunInMemory(1, {}, &secondGeneration);
  EXPECT_EQ(run.summary.ending, Ending::kExtinct);
  EXPECT_EQ(run.console, kReopened + GenerationLines(0, 1));
  EXPECT_EQ(run.report, ReportBefore(Fixture("seed_1_report.txt"), 1) +
                            "Popula\xE7\xE3o exclu\xED"
                            "da!\n\n");
}

// Scores every generation against targets nobody can come near.
class NeverReachable final : public ScoringCases {
 public:
  NeverReachable() {
    unreachable_.terminals = "a";
    unreachable_.inputs.assign(10, 1.0);
    unreachable_.targets.assign(10, 1e12);
  }
  const genome::CaseTable& CasesFor(int, const genome::CaseTable&) override { return unreachable_; }

 private:
  genome::CaseTable unreachable_;
};

// A run that may give up makes generation 0 anew exactly `recreationLimit`
// times and then stops, with the header as its whole report; without a limit
// the fourth population would follow.
TEST(RunTest, GivesUpAfterTheLimitOfRecreations) {
  NeverReachable nothingScores;
  std::ostringstream report;
  std::ostringstream console;
  MarkingReopener reopener(console);
  const RunSummary summary = Replay(1, experiment::Experiment{}, report,
                                    {.console = &console,
                                     .reopener = &reopener,
                                     .scoringCases = &nothingScores,
                                     .recreationLimit = 3});
  EXPECT_EQ(summary.ending, Ending::kNothingScores);
  EXPECT_EQ(summary.recreations, 3);
  EXPECT_EQ(summary.generationsListed, 0);
  EXPECT_EQ(reopener.opens, 4);
  std::string fourAttempts;
  for (int attempt = 0; attempt < 4; ++attempt) fourAttempts += kReopened + GenerationLines(0, 0);
  EXPECT_EQ(console.str(), fourAttempts);
  EXPECT_EQ(report.str(), ReportBefore(Fixture("seed_1_report.txt"), 0));
}

TEST(RunTest, SummaryTellsHowTheSeededRunsEnded) {
  struct Case {
    std::uint32_t seed;
    Ending ending;
    int generationsListed;
    int bestIndex;
    double bestFitness;
  };
  constexpr Case kCases[] = {{1, Ending::kSolved, 34, 5, 1000.0},
                             {117, Ending::kLastGeneration, 50, 0, 532.67568011558399}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const RunSummary summary = RunInMemory(c.seed).summary;
    EXPECT_EQ(summary.ending, c.ending);
    EXPECT_EQ(summary.generationsListed, c.generationsListed);
    EXPECT_EQ(summary.bestIndex, c.bestIndex);
    EXPECT_EQ(summary.bestFitness, c.bestFitness);
  }
}

// Asks the run to stop while it scores a given generation, as another thread
// would on Ctrl-C.
class StopAt final : public ScoringCases {
 public:
  StopAt(int evaluation, std::atomic<bool>& stop) : evaluation_(evaluation), stop_(stop) {}
  const genome::CaseTable& CasesFor(int evaluation,
                                    const genome::CaseTable& experimentCases) override {
    if (evaluation == evaluation_) stop_ = true;
    return experimentCases;
  }

 private:
  int evaluation_;
  std::atomic<bool>& stop_;
};

TEST(RunTest, AStopEndsTheRunAfterItsCurrentGenerationAndAnUnsetOneChangesNothing) {
  std::atomic<bool> stop = false;
  StopAt stopAtThird(3, stop);
  std::ostringstream report;
  const RunSummary stopped =
      Replay(117, experiment::Experiment{}, report, {.scoringCases = &stopAtThird, .stop = &stop});
  EXPECT_EQ(stopped.ending, Ending::kStopped);
  EXPECT_EQ(stopped.generationsListed, 4);
  // The generations it made are those of the run that was not stopped.
  const MemoryRun wholeRun = RunInMemory(117);
  const RunSummary& whole = wholeRun.summary;
  EXPECT_EQ(report.str(), ReportBefore(wholeRun.report, 4));
  EXPECT_EQ(
      std::vector(whole.bestFitnessByGeneration.begin(), whole.bestFitnessByGeneration.begin() + 4),
      std::vector(stopped.bestFitnessByGeneration.begin(),
                  stopped.bestFitnessByGeneration.begin() + 4));

  std::atomic<bool> neverSet = false;
  const RunSummary unstopped = RunQuietly(117, experiment::Experiment{}, &neverSet);
  EXPECT_EQ(unstopped.ending, whole.ending);
  EXPECT_EQ(unstopped.bestChromosome, whole.bestChromosome);
  EXPECT_EQ(unstopped.bestFitnessByGeneration, whole.bestFitnessByGeneration);

  std::atomic<bool> setBefore = true;
  EXPECT_EQ(RunQuietly(117, experiment::Experiment{}, &setBefore).ending, Ending::kStopped);
}

// Stands for any allocation of the run that is not a named buffer.
class OutOfMemoryAt final : public ScoringCases {
 public:
  explicit OutOfMemoryAt(int evaluation) : evaluation_(evaluation) {}
  const genome::CaseTable& CasesFor(int evaluation,
                                    const genome::CaseTable& experimentCases) override {
    if (evaluation == evaluation_) throw std::bad_alloc();
    return experimentCases;
  }

 private:
  int evaluation_;
};

// A run inside a larger process ends with a status, never with the process.
TEST(RunTest, UnnamedFailedAllocationEndsOnlyTheRun) {
  std::ostringstream report;
  std::ostringstream console;
  std::ostringstream errors;
  OutOfMemoryAt secondGeneration(1);
  const RunSummary summary =
      Replay(1, experiment::Experiment{}, report,
             {.console = &console, .errors = &errors, .scoringCases = &secondGeneration});
  EXPECT_EQ(summary.ending, Ending::kOutOfMemory);
  EXPECT_FALSE(summary.parameters.has_value());
  EXPECT_EQ(console.str(), GenerationLines(0, 1));
  EXPECT_EQ(errors.str(), "gep: out of memory\n");
  EXPECT_EQ(report.str(), ReportBefore(Fixture("seed_1_report.txt"), 1));
}

TEST(RunTest, SameSeedGivesTheSameReport) {
  const MemoryRun first = RunInMemory(20261212);
  const MemoryRun second = RunInMemory(20261212);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(first.console, second.console);
  EXPECT_NE(first.report, RunInMemory(20261213).report);
}

TEST(RunTest, RunsInTwoThreadsMatchRunsOneAfterTheOther) {
  const MemoryRun sequentialA = RunInMemory(1);
  const MemoryRun sequentialB = RunInMemory(117);
  MemoryRun threadedA;
  MemoryRun threadedB;
  std::thread a([&] { threadedA = RunInMemory(1); });
  std::thread b([&] { threadedB = RunInMemory(117); });
  a.join();
  b.join();
  EXPECT_EQ(threadedA.report, sequentialA.report);
  EXPECT_EQ(threadedB.report, sequentialB.report);
  EXPECT_EQ(sequentialA.report, Fixture("seed_1_report.txt"));
}

// Chromosome 0 of every listing after the first is the previous generation's
// best (the highest index among equals), with the same fitness.
TEST(RunTest, EveryListingStartsWithThePreviousBest) {
  const MemoryRun run = RunInMemory(117);
  std::istringstream lines(run.report);
  std::string line;
  std::string previousBest;
  std::string bestOfThisGeneration;
  double bestFitness = -1.0;
  int listings = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("Generation N: ", 0) == 0) {
      previousBest = bestOfThisGeneration;
      bestFitness = -1.0;
      ++listings;
      continue;
    }
    const std::size_t marker = line.find("-[");
    if (marker != 39) continue;
    const std::string symbolsAndFitness = line.substr(0, 39) + line.substr(line.find(" = "));
    if (line.substr(40, 3) == " 0]" && !previousBest.empty()) {
      EXPECT_EQ(symbolsAndFitness, previousBest) << "listing " << listings - 1;
    }
    const double fitness = std::stod(line.substr(line.find(" = ") + 3));
    if (fitness >= bestFitness) {
      bestFitness = fitness;
      bestOfThisGeneration = symbolsAndFitness;
    }
  }
  EXPECT_EQ(listings, 50);
}

// The summary states the sizes and the link the run resolved, so that no
// reader of its chromosome works them out again.
TEST(RunTest, SummaryCarriesWhatTheRunResolved) {
  const MemoryRun program = RunInMemory(1);
  ASSERT_TRUE(program.summary.parameters.has_value());
  EXPECT_EQ(program.report, Fixture("seed_1_report.txt"));
  EXPECT_EQ(program.summary.parameters->geneLength, 13);
  EXPECT_EQ(program.summary.parameters->chromosomeLength, 39);
  EXPECT_EQ(program.summary.parameters->linkingFunction, '+');
  EXPECT_EQ(program.summary.bestChromosome.size(), 39U);
  const auto listed = static_cast<std::size_t>(program.summary.generationsListed);
  EXPECT_EQ(program.summary.bestFitnessByGeneration.size(), listed);
  EXPECT_EQ(program.summary.averageFitnessByGeneration.size(), listed);

  experiment::Experiment other;
  other.headLength = 4;
  other.genes = 2;
  other.linkingFunction = '*';
  other.generations = 7;
  const RunSummary summary = RunQuietly(117, other);
  ASSERT_TRUE(summary.parameters.has_value());
  EXPECT_EQ(summary.parameters->geneLength, 9);
  EXPECT_EQ(summary.parameters->chromosomeLength, 18);
  EXPECT_EQ(summary.parameters->linkingFunction, '*');
  EXPECT_EQ(summary.parameters->generationCount, 7);
  EXPECT_EQ(summary.bestChromosome.size(), 18U);
}

// A run's memory follows the generations it uses: a limit of two thousand
// million generations costs a run solved early what the program's 50 cost,
// and it draws the same choices.
TEST(RunTest, ALimitFarBeyondTheGenerationsUsedCostsNothing) {
  experiment::Experiment endless;
  endless.generations = 2000000000;
  const RunSummary program = RunQuietly(1, experiment::Experiment{});
  ASSERT_EQ(program.ending, Ending::kSolved);
  const RunSummary summary = RunQuietly(1, endless);
  EXPECT_EQ(summary.ending, Ending::kSolved);
  EXPECT_EQ(summary.bestChromosome, program.bestChromosome);
  EXPECT_EQ(summary.bestFitnessByGeneration, program.bestFitnessByGeneration);
  EXPECT_EQ(summary.averageFitnessByGeneration, program.averageFitnessByGeneration);
}

// Other functions in another order, other rates, lengths, roulette points and
// generations: the run follows the experiment, and a seed still gives one report.
TEST(RunTest, RunsTheGivenExperimentReproducibly) {
  experiment::Experiment experiment;
  experiment.functions = "-+*/";
  experiment.generations = 20;
  experiment.mutationRate = 0.1;
  experiment.onePointRate = 0.5;
  experiment.twoPointRate = 0.2;
  experiment.geneRecombinationRate = 0.3;
  experiment.geneTranspositionRate = 0.2;
  experiment.isRate = 0.2;
  experiment.isLengths = {1, 2};
  experiment.risRate = 0.3;
  experiment.risLengths = {3};
  experiment.roulettePoints = 600;
  const MemoryRun first = RunInMemory(117, experiment);
  const MemoryRun second = RunInMemory(117, experiment);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(first.console, second.console);
  EXPECT_NE(first.report, Fixture("seed_117_report.txt"));
  for (const char* line :
       {"\n-  +  *  /  a  \n", "\nNumber of generations: 20\n", "\nMutation rate: 0.1\n",
        "\nLengths of IS elements: 1, 2\n", "\nLengths of RIS elements: 3\n"}) {
    EXPECT_NE(first.report.find(line), std::string::npos) << line;
  }
  EXPECT_LE(first.summary.generationsListed, 20);
  EXPECT_EQ(first.summary.bestFitnessByGeneration.size(),
            static_cast<std::size_t>(first.summary.generationsListed));
  EXPECT_TRUE(
      first.summary.ending == Ending::kSolved ||
      (first.summary.ending == Ending::kLastGeneration && first.summary.generationsListed == 20));
  EXPECT_EQ(first.summary.bestChromosome.find_first_not_of("-+*/a"), std::string::npos);
}

// By any measure a run ends solved exactly when its best chromosome meets
// every case, and the best scores on a fresh evaluator what the run said it
// scored. Generation 0 is drawn before anything is scored: when it scores,
// every measure lists the same chromosomes first.
TEST(RunTest, EndsSolvedWhenTheBestMeetsEveryCaseWhateverTheMeasure) {
  experiment::Experiment andOfTwo;
  andOfTwo.cases.terminals = "ab";
  andOfTwo.cases.inputs = {0, 0, 1, 1, 0, 1, 0, 1};
  andOfTwo.cases.targets = {0, 0, 0, 1};
  struct Case {
    const char* fitness;
    experiment::Experiment experiment;
  };
  const Case kCases[] = {{"rmse", {}},           {"r2", {}},
                         {"hits", {}},           {"relative", {}},
                         {"accuracy", andOfTwo}, {"sensitivity", andOfTwo}};
  for (const Case& c : kCases) {
    experiment::Experiment experiment = c.experiment;
    experiment.fitness = c.fitness;
    int solved = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(testing::Message() << c.fitness << " seed " << seed);
      const RunSummary summary = RunQuietly(seed, experiment);
      ASSERT_TRUE(summary.ending == Ending::kSolved || summary.ending == Ending::kLastGeneration);
      const study::ChromosomeScore best =
          study::ScoreChromosome(summary.bestChromosome, experiment);
      EXPECT_EQ(best.fitness, summary.bestFitness);
      ASSERT_TRUE(best.viable);
      const bool meetsEveryCase =
          selection::SolvesEveryCase(best.linkedValues, experiment.cases, *summary.parameters);
      EXPECT_EQ(summary.ending == Ending::kSolved, meetsEveryCase);
      solved += meetsEveryCase ? 1 : 0;
      // A generation 0 that scores nothing (no hits, say) is made anew.
      if (seed == 1 && summary.recreations == 0) {
        experiment::Experiment absolute = experiment;
        absolute.fitness = "absolute";
        const std::string text = RunInMemory(seed, experiment).report;
        const std::string program = RunInMemory(seed, absolute).report;
        const auto firstListing = [](const std::string& report) {
          const std::size_t start = report.find("Generation N: 0\n");
          return report.substr(start, report.find("\n\n", start) - start);
        };
        const auto symbolsOnly = [](std::string listing) {
          for (std::size_t at = listing.find("] = "); at != std::string::npos;
               at = listing.find("] = ", at)) {
            listing.erase(at, listing.find('\n', at) - at);
          }
          return listing;
        };
        EXPECT_EQ(symbolsOnly(firstListing(text)), symbolsOnly(firstListing(program)));
      }
    }
    EXPECT_GT(solved, 0) << c.fitness;
  }
}

// With random constants a seed still gives one report and one result, the
// elite keeps its constants (the best fitness never falls), and the best
// chromosome with its constants scores, on an evaluator of its own, what the
// run's cache of gene values said it scored.
TEST(RunTest, RunsWithConstantsReproduciblyAndScoresThemAsAFreshEvaluation) {
  experiment::Experiment experiment;
  experiment.generations = 15;
  experiment.constants = 3;
  experiment.dcMutationRate = 0.1;
  experiment.constantMutationRate = 0.1;
  for (const std::uint32_t seed : {1U, 117U, 2026U}) {
    SCOPED_TRACE(seed);
    const MemoryRun first = RunInMemory(seed, experiment);
    const MemoryRun second = RunInMemory(seed, experiment);
    EXPECT_EQ(first.report, second.report);
    EXPECT_EQ(first.summary.bestConstants, second.summary.bestConstants);
    const RunSummary& summary = first.summary;
    ASSERT_EQ(summary.bestChromosome.size(), 3U * 20U);
    ASSERT_EQ(summary.bestConstants.size(), 3U * 3U);
    for (const double constant : summary.bestConstants) {
      EXPECT_GE(constant, -10.0);
      EXPECT_LE(constant, 10.0);
    }
    for (int generation = 1; generation < summary.generationsListed; ++generation) {
      const auto row = static_cast<std::size_t>(generation);
      EXPECT_GE(summary.bestFitnessByGeneration[row], summary.bestFitnessByGeneration[row - 1])
          << "generation " << generation;
    }
    EXPECT_EQ(
        study::ScoreChromosome(summary.bestChromosome, experiment, summary.bestConstants).fitness,
        summary.bestFitness);
  }
}

// Tuning is part of the run: a seed still gives one report and one set of
// constants, the tuned best chromosome scores on a fresh evaluator what the run
// said it scored, and tuning finds the coefficient that the constants' draws
// and operators alone do not (2.5 a^2 + a, ten seeds each way).
TEST(RunTest, TunesConstantsReproduciblyAndSolvesWhatDrawsAloneDoNot) {
  experiment::Experiment experiment;
  experiment.generations = 30;
  experiment.genes = 2;
  experiment.constants = 3;
  experiment.optimizedPerGeneration = 3;
  genome::CaseTable& cases = experiment.cases;
  cases.targets.clear();
  for (const double a : cases.inputs) cases.targets.push_back(2.5 * a * a + a);
  int solvedWithTuning = 0;
  int solvedWithout = 0;
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    experiment.constantOptimization = "levenberg-marquardt";
    const MemoryRun first = RunInMemory(seed, experiment);
    const MemoryRun second = RunInMemory(seed, experiment);
    EXPECT_EQ(first.report, second.report);
    EXPECT_EQ(first.summary.bestConstants, second.summary.bestConstants);
    EXPECT_EQ(study::ScoreChromosome(first.summary.bestChromosome, experiment,
                                     first.summary.bestConstants)
                  .fitness,
              first.summary.bestFitness);
    solvedWithTuning += first.summary.ending == Ending::kSolved ? 1 : 0;
    experiment.constantOptimization = "none";
    solvedWithout += RunInMemory(seed, experiment).summary.ending == Ending::kSolved ? 1 : 0;
  }
  EXPECT_GT(solvedWithTuning, solvedWithout);
}

// Results do not depend on how many rows a block evaluates at once nor on the
// cache's budget: TwoThousandCases in the default blocks, in blocks of 7 rows,
// in one block, with no cache and with caches of a MiB that cannot hold a
// generation's genes, by the absolute measure and by a weighted RMSE.
TEST(RunTest, ResultsDoNotDependOnBlocksOrTheCacheBudget) {
  experiment::Experiment experiment = TwoThousandCases();
  genome::CaseTable& cases = experiment.cases;
  constexpr std::size_t kCaseCount = kTwoThousand;
  struct Case {
    std::size_t blockRows;
    int cacheMib;
  };
  constexpr Case kCases[] = {
      {7, 256}, {kCaseCount, 0}, {expression::kBlockRows, 1}, {kCaseCount - 1, 1}};
  for (const char* fitness : {"absolute", "rmse"}) {
    experiment.fitness = fitness;
    cases.weights.clear();
    if (experiment.fitness == "rmse") {
      for (std::size_t k = 0; k < kCaseCount; ++k)
        cases.weights.push_back(1.0 + static_cast<double>(k % 4));
    }
    for (const std::uint32_t seed : {1U, 117U}) {
      std::ostringstream expectedReport;
      const RunSummary expected = Replay(seed, experiment, expectedReport);
      ASSERT_GT(expected.generationsListed, 1);
      for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << fitness << ", seed " << seed << ", blocks of "
                                        << c.blockRows << ", cache of " << c.cacheMib << " MiB");
        experiment::Experiment budgeted = experiment;
        budgeted.cacheMib = c.cacheMib;
        std::ostringstream report;
        const RunSummary summary = Replay(seed, budgeted, report, {.blockRows = c.blockRows});
        EXPECT_EQ(report.str(), expectedReport.str());
        EXPECT_EQ(summary.ending, expected.ending);
        EXPECT_EQ(summary.bestChromosome, expected.bestChromosome);
        EXPECT_EQ(summary.bestFitnessByGeneration, expected.bestFitnessByGeneration);
        EXPECT_EQ(summary.averageFitnessByGeneration, expected.averageFitnessByGeneration);
      }
    }
  }
}

// Results do not depend on the width of the kernels: the program's own runs
// (ten cases, which keep the baseline's kernels) against their fixtures, and
// TwoThousandCases with every function of the first set, linked by addition
// and by multiplication, against the baseline's run, at every width the
// processor runs.
TEST(RunTest, ResultsDoNotDependOnTheVectorWidth) {
  experiment::Experiment experiment = TwoThousandCases();
  experiment.functions = "+-*/QLE";
  for (const expression::VectorWidth width : test_support::RunnableVectorWidths()) {
    SCOPED_TRACE(expression::VectorWidthName(width));
    for (const std::uint32_t seed : {1U, 117U}) {
      std::ostringstream report;
      Replay(seed, experiment::Experiment{}, report, {.vectorWidth = width});
      EXPECT_EQ(report.str(), Fixture(seed == 1 ? "seed_1_report.txt" : "seed_117_report.txt"));
    }
    for (const char linking : {'+', '*'}) {
      experiment.linkingFunction = linking;
      std::ostringstream expectedReport;
      const RunSummary expected =
          Replay(1, experiment, expectedReport, {.vectorWidth = expression::VectorWidth::kSse2});
      ASSERT_GT(expected.generationsListed, 1);
      std::ostringstream report;
      Replay(1, experiment, report, {.vectorWidth = width});
      EXPECT_EQ(report.str(), expectedReport.str()) << "linked by " << linking;
    }
  }
}

}  // namespace
}  // namespace gep::run
