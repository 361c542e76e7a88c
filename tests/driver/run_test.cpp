/*
 * Tests whole runs of the search. RunProgram reads a report file name from an input stream,
 * appends the report to that file and prints one "Gen. N:" line per generation to the console.
 * RunToCompletion runs the search into whatever streams a RunContext holds and returns a
 * RunSummary. RunWithInput and RunInMemory wrap these two entry points, so each test supplies only
 * the input, the seed and, where it needs them, an allocation policy, a ScoringCases replacement
 * or an experiment. Reports are compared byte for byte with kept fixtures. ReportBefore cuts a
 * fixture just before one generation's listing, so runs that end early can be checked against a
 * prefix of the full report.
 */
#include "driver/run.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "support/report_files.hpp"

namespace gep::driver {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;

using test_support::Fixture;

// Builds the console lines for generations first through last inclusive. GenerationLines(0, 2)
// gives three lines, for 0, 1 and 2, and the result is empty when first is above last.
std::string GenerationLines(int first, int last) {
  std::string lines;
  for (int g = first; g <= last; ++g) lines += "Gen. N: " + std::to_string(g) + "\n";
  return lines;
}

// status is RunProgram's return value, and console is everything written to the console stream,
// including the prompt.
struct ProgramResult {
  int status;
  std::string console;
};

// Feeds the input as the whole of the program's input and captures the console. The tests expect
// status 0 for a finished run, 1 for a memory failure and 2 for lost report lines.
ProgramResult RunWithInput(const std::string& input, std::uint32_t seed,
                           genome::AllocationPolicy& allocation) {
  std::istringstream in(input);
  std::ostringstream console;
  const int status = RunProgram(in, console, seed, allocation);
  return {status, console.str()};
}

// The plain heap policy, for runs that inject no allocation failure.
ProgramResult RunWithInput(const std::string& input, std::uint32_t seed) {
  genome::HeapAllocation heap;
  return RunWithInput(input, seed, heap);
}

// Each test gets a directory of its own for report files.
class ProgramTest : public testing::Test {
 protected:
  // The directory name joins suite, test and process id, so different tests, or one test run by
  // parallel processes, do not share report files. Anything left over from an earlier run is
  // removed before the directory is made.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::temp_directory_path() / (std::string("gep_") + info->test_suite_name() + "_" +
                                              info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  // Removes the reports so that the temporary directory does not grow from one run to the next.
  void TearDown() override { fs::remove_all(directory_); }
  // The default name serves tests that need only one report.
  std::string ReportPath(const std::string& name = "run.txt") const {
    return (directory_ / name).string();
  }

  fs::path directory_;
};

// Seed 1 reaches the maximum fitness in generation 33; seed 117 never does and
// stops after generation 49. Both reports were checked against an independent
// implementation of the search.
TEST_F(ProgramTest, SeededRunsReproduceTheKeptReports) {
  struct Case {
    std::uint32_t seed;
    const char* fixture;
    int lastGeneration;
  };
  // lastGeneration is the last generation printed, so the console holds lastGeneration + 1
  // generation lines once generation 0 is counted.
  constexpr Case kCases[] = {{1, "seed_1_report.txt", 33}, {117, "seed_117_report.txt", 49}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const std::string path = ReportPath(std::to_string(c.seed) + ".txt");
    // The newline ends the name as a user would type it at the prompt.
    const ProgramResult result = RunWithInput(path + "\n", c.seed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "Enter file name: " + GenerationLines(0, c.lastGeneration));
    // The file did not exist before the run, so its whole content must equal the fixture.
    EXPECT_EQ(ReadFile(path), Fixture(c.fixture));
  }
}

TEST_F(ProgramTest, AppendsAfterWhatTheFileHeld) {
  const std::string path = ReportPath();
  { std::ofstream(path) << "notes from before\n"; }
  // Leading spaces and trailing words surround the name. The expected file below shows that only
  // the name is used, so both runs write to the same path.
  RunWithInput("  " + path + "  and more words", 1);
  RunWithInput(path, 1);
  const std::string report = Fixture("seed_1_report.txt");
  // Two runs of seed 1 append the same report twice, and both come after the text the file already
  // held.
  EXPECT_EQ(ReadFile(path), "notes from before\n" + report + report);
}

TEST_F(ProgramTest, NameThatCannotBeOpenedCostsOnlyTheReport) {
  struct Case {
    std::string input;
    std::string name;
  };
  // A path through directories that do not exist, and a last component of 300 bytes, which the
  // test expects cannot be opened.
  const std::string missing = ReportPath("no/such/dir/run.txt");
  const std::string tooLong = ReportPath(std::string(300, 'n'));
  // Empty input and whitespace-only input both give an empty name, and the message then shows
  // nothing between "open" and "for".
  const Case kCases[] = {{missing, missing}, {"", ""}, {" \n\t ", ""}, {tooLong, tooLong}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    // The console is expected to hold this message twice. The run then goes on without a report
    // through generation 33, as seed 1 does, and still returns status 0.
    const std::string unable = "Unable to open " + c.name + " for appending.\n";
    const ProgramResult result = RunWithInput(c.input, 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "Enter file name: " + unable + unable + GenerationLines(0, 33));
  }
  // A failed open must not create the missing directories.
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ProgramTest, NameLongerThanEightyBytesIsUsedWhole) {
  // A name of more than 200 bytes must be opened as typed, not cut to 80 bytes; the kept report
  // landing at the full path proves it.
  const std::string path = ReportPath(std::string(200, 'r') + ".txt");
  EXPECT_EQ(RunWithInput(path, 1).status, 0);
  EXPECT_EQ(ReadFile(path), Fixture("seed_1_report.txt"));
}

TEST_F(ProgramTest, LostReportLinesAreAnnouncedOnceAndEndWithStatusTwo) {
  // Opening /dev/full succeeds and every write to it fails, which is how report lines get lost
  // here. The test is skipped where the device is absent.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const ProgramResult result = RunWithInput("/dev/full", 1);
  // Every listing fails to write, yet the console carries the loss message once, all generation
  // lines still appear, and the status is 2.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.console,
            "Enter file name: Unable to write to /dev/full.\n" + GenerationLines(0, 33));
}

// Hands out the first bytes of a name, then fails as a stream does when it
// cannot grow what it reads into.
class FailingPartWay final : public std::streambuf {
 public:
  // start_ is filled before setg points the get area into it, and as a member it outlives the
  // reads. The stream takes those bytes without calling underflow.
  explicit FailingPartWay(std::string start) : start_(std::move(start)) {
    setg(start_.data(), start_.data(), start_.data() + start_.size());
  }

 protected:
  // Called only once the given bytes are used up, so the name read breaks off partway through.
  int_type underflow() override { throw std::bad_alloc(); }

 private:
  std::string start_;
};

TEST_F(ProgramTest, NameWhoseReadFailsPartWayIsAMemoryFailure) {
  const std::string start = ReportPath("ab");
  FailingPartWay buffer(start);
  std::istream input(&buffer);
  std::ostringstream console;
  std::ostringstream errors;
  genome::HeapAllocation heap;
  // This overload takes an errors stream. The memory failure must show up there with status 1,
  // while the console holds only the prompt.
  EXPECT_EQ(RunProgram(input, console, errors, 1, heap), 1);
  EXPECT_EQ(console.str(), "Enter file name: ");
  EXPECT_EQ(errors.str(), "gep: out of memory\n");
  // No file may be created under the partial name the stream did hand out.
  EXPECT_FALSE(fs::exists(start));
}

// The report up to, not including, the listing of `generation`.
std::string ReportBefore(const std::string& report, int generation) {
  // find returns npos when the generation has no listing, and substr(0, npos) then returns the
  // whole report. For generation 0 the result is the header alone.
  const std::size_t end = report.find("Generation N: " + std::to_string(generation) + "\n");
  return report.substr(0, end);
}

TEST_F(ProgramTest, BufferThatCannotBeCreatedEndsTheRunWithItsMessage) {
  // Run-level buffers fail at their only creation, after the header. The others
  // fail at their third creation, in generation 2: before its listing for the
  // buffers of scoring, after it for those of selection and the operators.
  struct Case {
    const char* name;
    int creation;
    int reportUpTo;
  };
  // kHeaderOnly marks a file that ends after the header. Any other reportUpTo is the generation
  // whose listing is the first one missing from the file.
  constexpr int kHeaderOnly = 0;
  constexpr Case kCases[] = {
      {"pCromossomaNumerico", 1, kHeaderOnly},
      {"pCromossomaSimbolico", 1, kHeaderOnly},
      {"pArrayMelhorFitness", 1, kHeaderOnly},
      {"pArrayAverageFitness", 1, kHeaderOnly},
      {"pArrayMelhorPrograma", 1, kHeaderOnly},
      {"pParseTree", 1, kHeaderOnly},
      {"pParseTreeNumerica", 3, 2},
      {"pResultadosModelo", 3, 2},
      {"pResultadosSimbolicos", 3, 2},
      {"pArrayFitnesses", 3, 2},
      {"pResultadosMultigene", 3, 2},
      {"pViability", 3, 2},
      {"pFatiaRoleta", 3, 3},
      {"pArrayResultadosRoleta", 3, 3},
      {"pIndicesCromSort", 3, 3},
      {"pCromossomaSorteado", 3, 3},
      {"pCromossomaPosTransp", 3, 3},
      {"pCromossomaPosInser", 3, 3},
      {"pCromPosGenTransp", 3, 3},
      {"pCromossomaPosRec", 3, 3},
      {"pCromPosRec2P", 3, 3},
      {"pCromPosGeneRec", 3, 3},
  };
  const std::string fullReport = Fixture("seed_1_report.txt");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = ReportPath(std::string(c.name) + ".txt");
    // Fails the c.creation-th creation of the named buffer, as the comment above the cases
    // describes.
    genome::FailNthCreation allocation(c.name, c.creation);
    const ProgramResult result = RunWithInput(path, 1, allocation);
    EXPECT_EQ(result.status, 1);
    // Run-level buffers fail before any generation line. All the others fail in generation 2,
    // after its console line, so the console holds generations 0 to 2.
    const std::string generationLines = c.reportUpTo == kHeaderOnly ? "" : GenerationLines(0, 2);
    // The failure message has no newline after it.
    EXPECT_EQ(result.console,
              "Enter file name: " + generationLines + "Error! No memory for " + c.name + "!!");
    // For example, pFatiaRoleta has reportUpTo 3, so the file ends just before generation 3's
    // listing, generation 2 having been listed before selection failed. pViability has 2, so
    // generation 2's listing is missing.
    const int firstMissingListing = c.reportUpTo == kHeaderOnly ? 0 : c.reportUpTo;
    EXPECT_EQ(ReadFile(path), ReportBefore(fullReport, firstMissingListing));
  }
}

// Reports into memory; the initial population's re-opening is only counted.
class CountingReopener final : public genome::ReportReopener {
 public:
  // Each call counts one population started, including any population that is then discarded.
  void Open() override { ++opens; }
  void Close() override {}
  int opens = 0;
};

struct MemoryRun {
  RunSummary summary;
  std::string report;
  std::string console;
  // The count of report re-openings: one per population, which is one more than the number of
  // recreations.
  int populations = 0;
};

// scoringCases and experiment default to null. The tests use null for the program's own cases and
// experiment; StatedDefaultExperimentGivesTheKeptReport shows both give the kept report.
MemoryRun RunInMemory(std::uint32_t seed, ScoringCases* scoringCases = nullptr,
                      const experiment::Experiment* experiment = nullptr) {
  std::ostringstream report;
  std::ostringstream console;
  ReportWriter writer(report, console, "memory");
  CountingReopener reopener;
  genome::HeapAllocation heap;
  const RunSummary summary = RunToCompletion(
      seed, RunContext{console, writer, reopener, heap, scoringCases, nullptr, experiment});
  return {summary, report.str(), console.str(), reopener.opens};
}

using test_support::UnreachableAt;

TEST(RunTest, FirstGenerationThatScoresNothingIsReplacedAndRunAgain) {
  // The test expects two populations, meaning the first generation 0 is discarded and made again.
  UnreachableAt firstAttempt(0);
  const MemoryRun run = RunInMemory(1, &firstAttempt);
  EXPECT_EQ(run.populations, 2);
  // The first 30 characters are three 10-byte lines: generation 0 once for each population, then
  // generation 1.
  EXPECT_EQ(run.console.substr(0, 30), "Gen. N: 0\nGen. N: 0\nGen. N: 1\n");
  const std::string header = ReportBefore(Fixture("seed_1_report.txt"), 0);
  ASSERT_EQ(run.report.substr(0, header.size()), header);
  // The discarded population leaves no trace: the first listing is generation 0
  // of the new one, different from the seed's usual first population.
  const std::string afterHeader = run.report.substr(header.size());
  // rfind at position 0 tests for a prefix. find starting at 1 shows that no second listing of
  // generation 0 follows.
  EXPECT_EQ(afterHeader.rfind("Generation N: 0\n", 0), 0U);
  EXPECT_EQ(afterHeader.find("Generation N: 0\n", 1), std::string::npos);
  // Differing in the first 200 bytes shows that the population was replaced, not scored again.
  EXPECT_NE(afterHeader.substr(0, 200), Fixture("seed_1_report.txt").substr(header.size(), 200));
  EXPECT_NE(run.summary.ending, RunEnding::kExtinction);
}

TEST(RunTest, LaterGenerationThatScoresNothingEndsInExtinction) {
  UnreachableAt secondGeneration(1);
  const MemoryRun run = RunInMemory(1, &secondGeneration);
  // Past generation 0 an empty generation is not remade. The report keeps everything before
  // generation 1's listing and then ends with the extinction line.
  EXPECT_EQ(run.summary.ending, RunEnding::kExtinction);
  EXPECT_EQ(run.console, GenerationLines(0, 1));
  EXPECT_EQ(run.report, ReportBefore(Fixture("seed_1_report.txt"), 1) +
                            "Popula\xE7\xE3o exclu\xED"
                            "da!\n\n");
}

// Scores every generation against targets nobody can come near.
class NeverReachable final : public ScoringCases {
 public:
  // Ten cases of input 1 whose targets are 1e12, so every population of this seed scores nothing.
  NeverReachable() {
    unreachable_.terminals = "a";
    unreachable_.inputs.assign(10, 1.0);
    unreachable_.targets.assign(10, 1e12);
  }
  // Ignores the evaluation number and the experiment's own cases.
  const genome::CaseTable& CasesFor(int, const genome::CaseTable&) override {
    return unreachable_;
  }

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
  ReportWriter writer(report, console, "memory");
  CountingReopener reopener;
  genome::HeapAllocation heap;
  RunContext context{console, writer, reopener, heap, &nothingScores};
  context.recreationLimit = 3;
  const RunSummary summary = RunToCompletion(1, context);
  EXPECT_EQ(summary.ending, RunEnding::kNothingScores);
  EXPECT_EQ(summary.recreations, 3);
  EXPECT_EQ(summary.generationsListed, 0);
  // Four openings: the first population and its three recreations. The console likewise shows
  // generation 0 four times.
  EXPECT_EQ(reopener.opens, 4);
  EXPECT_EQ(console.str(), "Gen. N: 0\nGen. N: 0\nGen. N: 0\nGen. N: 0\n");
  EXPECT_EQ(report.str(), ReportBefore(Fixture("seed_1_report.txt"), 0));
}

TEST(RunTest, SummaryTellsHowTheSeededRunsEnded) {
  struct Case {
    std::uint32_t seed;
    RunEnding ending;
    int generationsListed;
    int bestIndex;
    double bestFitness;
  };
  // generationsListed includes generation 0, so seed 1, which ends in generation 33, lists 34, and
  // seed 117 lists all 50. bestFitness is compared exactly.
  constexpr Case kCases[] = {{1, RunEnding::kMaxFitness, 34, 5, 1000.0},
                             {117, RunEnding::kLastGeneration, 50, 0, 532.67568011558399}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const RunSummary summary = RunInMemory(c.seed).summary;
    EXPECT_EQ(summary.ending, c.ending);
    EXPECT_EQ(summary.generationsListed, c.generationsListed);
    EXPECT_EQ(summary.bestIndex, c.bestIndex);
    EXPECT_EQ(summary.bestFitness, c.bestFitness);
  }
}

// Stands for any allocation of the run that is not a named buffer.
class OutOfMemoryAt final : public ScoringCases {
 public:
  explicit OutOfMemoryAt(int evaluation) : evaluation_(evaluation) {}
  const genome::CaseTable& CasesFor(int evaluation,
                                    const genome::CaseTable& experimentCases) override {
    // Only the chosen evaluation throws. Every other evaluation scores the experiment's own cases,
    // so the run up to that point matches the seed's usual report.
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
  ReportWriter writer(report, console, "memory");
  CountingReopener reopener;
  genome::HeapAllocation heap;
  OutOfMemoryAt secondGeneration(1);
  const RunSummary summary = RunToCompletion(
      1, RunContext{console, writer, reopener, heap, &secondGeneration, &errors});
  // The bad_alloc is caught inside RunToCompletion. The summary ends in kOutOfMemory, the message
  // goes to the errors stream, and the report stops before generation 1's listing.
  EXPECT_EQ(summary.ending, RunEnding::kOutOfMemory);
  EXPECT_EQ(console.str(), GenerationLines(0, 1));
  EXPECT_EQ(errors.str(), "gep: out of memory\n");
  EXPECT_EQ(report.str(), ReportBefore(Fixture("seed_1_report.txt"), 1));
}

TEST(RunTest, SameSeedGivesTheSameReport) {
  // Any seed other than the fixtures' seeds. The seed just after it must give a different report.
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
  // Each thread writes only its own result, and both joins come before the checks. Equal reports
  // show that the two runs share no state that changes their output.
  std::thread a([&] { threadedA = RunInMemory(1); });
  std::thread b([&] { threadedB = RunInMemory(117); });
  a.join();
  b.join();
  EXPECT_EQ(threadedA.report, sequentialA.report);
  EXPECT_EQ(threadedB.report, sequentialB.report);
  // The sequential run of seed 1 is also checked against the fixture, which ties the threaded run
  // to the kept report.
  EXPECT_EQ(sequentialA.report, Fixture("seed_1_report.txt"));
}

// Chromosome 0 of every listing after the first is the previous generation's
// best (the highest index among equals), with the same fitness.
TEST(RunTest, EveryListingStartsWithThePreviousBest) {
  // Seed 117 runs all 50 generations, which gives the most listings to check.
  const MemoryRun run = RunInMemory(117);
  std::istringstream lines(run.report);
  std::string line;
  std::string previousBest;
  std::string bestOfThisGeneration;
  double bestFitness = -1.0;
  int listings = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("Generation N: ", 0) == 0) {
      // When a new listing starts, the best line recorded so far belongs to the previous
      // generation.
      previousBest = bestOfThisGeneration;
      bestFitness = -1.0;
      ++listings;
      continue;
    }
    // A chromosome line holds 39 symbols followed by "-[" at column 39 and then its index. Any
    // line without the marker at that column is skipped.
    const std::size_t marker = line.find("-[");
    if (marker != 39) continue;
    // Joins the symbols with the part from " = " onwards and drops the index, which differs
    // between the two lines being compared.
    const std::string symbolsAndFitness = line.substr(0, 39) + line.substr(line.find(" = "));
    // Index 0 is compared only once a previous generation has a best, so generation 0's listing is
    // not checked.
    if (line.substr(40, 3) == " 0]" && !previousBest.empty()) {
      EXPECT_EQ(symbolsAndFitness, previousBest) << "listing " << listings - 1;
    }
    const double fitness = std::stod(line.substr(line.find(" = ") + 3));
    // Because of >=, a later equal fitness replaces an earlier one, which picks the highest index
    // among equals.
    if (fitness >= bestFitness) {
      bestFitness = fitness;
      bestOfThisGeneration = symbolsAndFitness;
    }
  }
  // Counts every listing, to confirm that the parse saw all 50 generations.
  EXPECT_EQ(listings, 50);
}

// The program's own experiment, stated in full, is the run without one.
TEST(RunTest, StatedDefaultExperimentGivesTheKeptReport) {
  const experiment::Experiment experiment;
  const MemoryRun run = RunInMemory(1, nullptr, &experiment);
  EXPECT_EQ(run.report, Fixture("seed_1_report.txt"));
  // Seed 1 lists only 34 generations, yet the expected per-generation vectors hold 50 entries, one
  // for each generation the experiment sets.
  EXPECT_EQ(run.summary.bestChromosome.size(), 39U);
  EXPECT_EQ(run.summary.bestFitnessByGeneration.size(), 50U);
  EXPECT_EQ(run.summary.averageFitnessByGeneration.size(), 50U);
}

// Other functions in another order, other rates, lengths, roulette points and
// generations: the run follows the experiment, and a seed still gives one report.
TEST(RunTest, RunsTheContextsExperimentReproducibly) {
  experiment::Experiment experiment;
  // The same four functions in a different order.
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
  // 600 points is above the population of 30, which the wheel needs.
  experiment.roulettePoints = 600;
  const MemoryRun first = RunInMemory(117, nullptr, &experiment);
  const MemoryRun second = RunInMemory(117, nullptr, &experiment);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(first.console, second.console);
  // Differing from the default seed-117 report shows that the settings took effect.
  EXPECT_NE(first.report, Fixture("seed_117_report.txt"));
  // Lines the report header prints from the experiment. The function list is followed by the
  // terminal a.
  for (const char* line : {"\n-  +  *  /  a  \n", "\nNumber of generations: 20\n",
                           "\nMutation rate: 0.1\n", "\nLengths of IS elements: 1, 2\n",
                           "\nLengths of RIS elements: 3\n"}) {
    EXPECT_NE(first.report.find(line), std::string::npos) << line;
  }
  EXPECT_LE(first.summary.generationsListed, 20);
  // Twenty entries are expected even if the run stops before generation 20.
  EXPECT_EQ(first.summary.bestFitnessByGeneration.size(), 20U);
  // The run may stop short of 20 listings only by reaching the maximum fitness.
  EXPECT_TRUE(first.summary.ending == RunEnding::kMaxFitness ||
              (first.summary.ending == RunEnding::kLastGeneration &&
               first.summary.generationsListed == 20));
  // The best chromosome may use only the experiment's functions and the terminal a.
  EXPECT_EQ(first.summary.bestChromosome.find_first_not_of("-+*/a"), std::string::npos);
}

}  // namespace
}  // namespace gep::driver
