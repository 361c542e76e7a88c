/*
 * Tests the study commands run, batch and summarize, and, through the built gep-lab binary,
 * decode, find-seed and plot as well. Some tests compare run against driver::RunProgram with its
 * clock fixed to a seed, so that run must reproduce the program's report and console lines byte
 * for byte. Batches are checked for results that do not depend on the number of workers or
 * threads, for shard slices that join back into the whole batch, and for summaries that refuse to
 * merge results of different experiments. A refusal must exit with 2, print nothing on standard
 * output and leave the scratch directory as it was; RunTool captures a shell run of the binary
 * through two files in that directory.
 */
#include "lab/study_commands.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/program.hpp"
#include "experiment/digest.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;

// The summary without its timing line, the only line that may differ
// between two batches of the same study.
std::string WithoutTiming(const std::string& summary) {
  // Cuts from the timing line to the end, so that line must come last in a summary; text without
  // one, such as summarize's output, is returned whole.
  const std::size_t timing = summary.find("Runs per second: ");
  return timing == std::string::npos ? summary : summary.substr(0, timing);
}

using Output = test_support::CommandOutput;

class StudyCommandsTest : public test_support::ScratchDirectoryTest {
 protected:
  // Runs Batch in process and gathers its status and both streams into one Output.
  Output RunBatch(BatchOptions options) {
    std::ostringstream out, err;
    const int status = Batch(options, out, err);
    return {status, out.str(), err.str()};
  }
  Output RunSummarize(const std::vector<std::string>& files) {
    std::ostringstream out, err;
    const int status = Summarize(files, out, err);
    return {status, out.str(), err.str()};
  }
  // Runs the program with its clock reading `seed` and `path` as the report
  // name; returns its console lines after the prompt.
  std::string RunProgramAt(std::uint32_t seed, const std::string& path) const {
    // The report name is the program's only input, its answer to the file-name prompt.
    std::istringstream input(path);
    std::ostringstream console;
    std::ostringstream errors;
    genome::HeapAllocation heap;
    EXPECT_EQ(driver::RunProgram(input, console, errors, seed, heap), 0);
    // Drops the prompt, which run does not print, so what is left can be compared with run's
    // console.
    return console.str().substr(std::string("Enter file name: ").size());
  }
  // The installed tool with `arguments` (already quoted), its output captured.
  Output RunTool(const std::string& arguments) const {
    // Runs through the shell, so arguments arrive already quoted; the output goes to tool.out and
    // tool.err, two of the files the later directory counts expect.
    return test_support::RunShellCommand(std::string(GEP_BINARY_DIR) + "/gep-lab " + arguments,
                                         Path("tool.out"), Path("tool.err"));
  }
};

// `run` is the program with the clock fixed: the same report bytes and the
// same console lines, without the prompt, then the summary line.
TEST_F(StudyCommandsTest, RunMatchesTheProgramForTheSameSeed) {
  // Both ends of the 32-bit range, 0 and 4294967295, besides ordinary seeds.
  const std::uint32_t kSeeds[] = {1, 117, 0, 2, 4294967295U};
  for (const std::uint32_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    const std::string programReport = Path("program.txt");
    const std::string labReport = Path("lab.txt");
    const std::string programLines = RunProgramAt(seed, programReport);
    std::ostringstream labConsole, err;
    ASSERT_EQ(RunSeed({std::to_string(seed), labReport}, labConsole, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadFile(labReport), ReadFile(programReport));
    const std::string labLines = labConsole.str();
    // run prints the program's lines first, then one summary line starting with "seed N: ".
    ASSERT_EQ(labLines.substr(0, programLines.size()), programLines);
    EXPECT_EQ(labLines.substr(programLines.size()).rfind("seed " + std::to_string(seed) + ": ", 0),
              0U);
    // Both reports are removed on each pass, since run opens its report for appending and the next
    // seed would add to it.
    fs::remove(programReport);
    fs::remove(labReport);
  }
}

// A file that states every value of the program's own experiment changes
// nothing: the same report, byte for byte.
TEST_F(StudyCommandsTest, AnExperimentOfEveryDefaultWritesTheProgramsReport) {
  // The file states the defaults; generations=50 is given with --set on top of it, and the report
  // must still equal the program's.
  const std::string experiment = std::string(GEP_FIXTURE_DIR) + "/every_default_experiment.toml";
  const std::uint32_t kSeeds[] = {1, 117, 23, 4294967295U};
  for (const std::uint32_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    const std::string programReport = Path("program.txt");
    const std::string labReport = Path("lab.txt");
    RunProgramAt(seed, programReport);
    const Output lab = RunTool("run --seed " + std::to_string(seed) + " --experiment " +
                               experiment + " --set generations=50 --report " + labReport);
    ASSERT_EQ(lab.status, 0) << lab.err;
    EXPECT_EQ(ReadFile(labReport), ReadFile(programReport));
    fs::remove(programReport);
    fs::remove(labReport);
  }
}

TEST_F(StudyCommandsTest, RunSummaryLineAndNoReportWithoutTheOption) {
  std::ostringstream console, err;
  // Without a report option, run prints one "Gen. N" line per generation and then the summary
  // line, and writes no file.
  ASSERT_EQ(RunSeed({"1", std::nullopt}, console, err), 0);
  std::string expected;
  // Seed 1 is solved at generation 33, so generations 0 to 33 give 34 lines.
  for (int g = 0; g <= 33; ++g) expected += "Gen. N: " + std::to_string(g) + "\n";
  expected +=
      "seed 1: solved, last generation 33, best fitness 1000, best chromosome "
      "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa, formula a*a*a*(a/a+a) + (a*a+(a-a)+(a+a-a)) + "
      "(a*a+a)*(a-a)*a\n";
  EXPECT_EQ(console.str(), expected);
  // The scratch directory stays empty: no report is written without --report.
  EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(StudyCommandsTest, BatchIsTheSameForAnyNumberOfWorkers) {
  // Seeds 100 to 123 hold both solved runs and seed 117, which is not solved.
  BatchOptions options{.runs = "24", .firstSeed = "100", .jobs = "1", .out = Path("one.jsonl")};
  const Output one = RunBatch(options);
  options.jobs = "2";
  options.out = Path("two.jsonl");
  const Output two = RunBatch(options);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(WithoutTiming(one.out), WithoutTiming(two.out));
  EXPECT_NE(one.out.find("Runs: 24 (seeds 100 to 123)\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("Unsolved after the last generation: "), std::string::npos);
  const std::string file = ReadFile(Path("one.jsonl"));
  EXPECT_EQ(file, ReadFile(Path("two.jsonl")));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 24);
  EXPECT_EQ(file.rfind("{\"seed\":100,", 0), 0U);
  // Seed 117 ends at generation 49 with outcome last-generation, unsolved.
  EXPECT_NE(file.find("{\"seed\":117,\"outcome\":\"last-generation\",\"last_generation\":49,"),
            std::string::npos);
  // Only the two result files: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 2);
}

// An experiment large enough to be split (population 120 of 3 genes, 600
// cases with a zero divisor at the last) gives the same report, summary line
// and results on any number of threads: `run --jobs`, and `batch
// --threads-per-run`, whose file is the one of one thread per run.
TEST_F(StudyCommandsTest, ThreadsOfARunChangeNoResult) {
  // 600 rows of y = a*a - b: a steps by 0.5 from -7 to 7 over each 29 rows and b by 0.25 from 0 to
  // 3 over each 13 rows.
  std::string cases = "a,b,y\n";
  for (int k = 0; k < 600; ++k) {
    const double a = k == 599 ? 0.0 : (k % 29) * 0.5 - 7;
    const double b = (k % 13) * 0.25;
    cases += std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(a * a - b) + "\n";
  }
  test_support::WriteFile(Path("cases.csv"), cases);
  // The shell's single quotes keep the inner double quotes, which make the CSV path a TOML string.
  const std::string experiment =
      " --set 'cases=\"" + Path("cases.csv") + "\"' --set population_size=120 --set generations=4 ";
  std::string expected;
  // Jobs 0 is among the counts, and its result must equal one thread's like the others.
  for (const char* jobs : {"1", "2", "8", "0"}) {
    SCOPED_TRACE(jobs);
    const std::string report = Path(std::string("report") + jobs + ".txt");
    const Output run =
        RunTool("run --seed 7 --jobs " + std::string(jobs) + experiment + "--report " + report);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The first pass, one job, sets the expected console and report for the rest.
    if (expected.empty()) expected = run.out + ReadFile(report);
    EXPECT_EQ(run.out + ReadFile(report), expected);
  }
  // The batch files of one thread per run and of two must be equal.
  const Output one = RunTool("batch --runs 3 --quiet" + experiment + "--out " + Path("one.jsonl"));
  const Output two = RunTool("batch --runs 3 --quiet --threads-per-run 2" + experiment + "--out " +
                             Path("two.jsonl"));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.err, "");
  EXPECT_EQ(WithoutTiming(one.out), WithoutTiming(two.out));
  EXPECT_EQ(ReadFile(Path("one.jsonl")), ReadFile(Path("two.jsonl")));
}

TEST_F(StudyCommandsTest, MergedShardsSummariseAsOneBatch) {
  // 21 seeds from 110 in two shards: the first takes 11 seeds, 110 to 120, and the second 10, 121
  // to 130.
  const Output whole = RunBatch({.runs = "21", .firstSeed = "110", .out = Path("whole.jsonl")});
  const Output first =
      RunBatch({.runs = "21", .firstSeed = "110", .shard = "1/2", .out = Path("a.jsonl")});
  const Output second =
      RunBatch({.runs = "21", .firstSeed = "110", .shard = "2/2", .out = Path("b.jsonl")});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(first.out.find("Runs: 11 (seeds 110 to 120)\n"), std::string::npos) << first.out;
  EXPECT_NE(second.out.find("Runs: 10 (seeds 121 to 130)\n"), std::string::npos) << second.out;
  // The order of the files does not matter.
  const Output merged = RunSummarize({Path("b.jsonl"), Path("a.jsonl")});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(merged.out, WithoutTiming(whole.out));
  // The shards' files put together in order are the whole batch's file, line for line.
  EXPECT_EQ(ReadFile(Path("a.jsonl")) + ReadFile(Path("b.jsonl")), ReadFile(Path("whole.jsonl")));
  // Summarizing the whole batch's file gives the same text as the two shards merged.
  EXPECT_EQ(RunSummarize({Path("whole.jsonl")}).out, merged.out);
}

TEST_F(StudyCommandsTest, SummarizeWarnsOfRepeatedAndMissingSeeds) {
  // a holds seeds 1 to 3, b 2 to 4, c 9 and 10, and a is given twice below; seeds 5 to 8 are in no
  // file.
  ASSERT_EQ(RunBatch({.runs = "3", .firstSeed = "1", .out = Path("a.jsonl")}).status, 0);
  ASSERT_EQ(RunBatch({.runs = "3", .firstSeed = "2", .out = Path("b.jsonl")}).status, 0);
  ASSERT_EQ(RunBatch({.runs = "2", .firstSeed = "9", .out = Path("c.jsonl")}).status, 0);
  // Seed 1 comes twice, seeds 2 and 3 three times: each is counted and named once.
  const Output result =
      RunSummarize({Path("a.jsonl"), Path("b.jsonl"), Path("c.jsonl"), Path("a.jsonl")});
  // Status 1 marks the warnings, yet a summary is still printed.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "gep-lab summarize: warning: seeds found more than once, counted once: 1 to 3\n"
            "gep-lab summarize: warning: seeds missing: 5 to 8\n");
  // The range is 1 to 10 but six distinct seeds are counted: 1 to 4, 9 and 10.
  EXPECT_NE(result.out.find("Runs: 6 (seeds 1 to 10)\n"), std::string::npos) << result.out;
}

TEST_F(StudyCommandsTest, ResultsRecordTheirExperimentAndOnlyOneExperimentIsSummarised) {
  const Output own = RunBatch({.runs = "2", .out = Path("own.jsonl")});
  BatchOptions changed{.runs = "2", .firstSeed = "3", .out = Path("changed.jsonl")};
  changed.experiment.settings = {"mutation_rate=0.05"};
  const Output other = RunBatch(changed);
  ASSERT_EQ(own.status, 0) << own.err;
  ASSERT_EQ(other.status, 0) << other.err;
  // An Experiment with the same one change must give the digest the changed batch recorded.
  experiment::Experiment changedExperiment;
  changedExperiment.mutationRate = 0.05;
  const std::string changedDigest = experiment::ExperimentDigest(changedExperiment);
  const std::string ownDigest = experiment::DefaultExperimentDigest();
  const std::string ownLines = ReadFile(Path("own.jsonl"));
  EXPECT_NE(
      ownLines.find(",\"experiment\":{\"digest\":\"" + ownDigest + "\",\"population_size\":30,"),
      std::string::npos)
      << ownLines;
  EXPECT_NE(ReadFile(Path("changed.jsonl")).find("\"digest\":\"" + changedDigest + "\""),
            std::string::npos);
  EXPECT_NE(ReadFile(Path("changed.jsonl")).find("\"mutation_rate\":0.05,"), std::string::npos);

  const Output mixed = RunSummarize({Path("own.jsonl"), Path("changed.jsonl")});
  // Status 2 and no summary: the first line of the second file is named against the first file's
  // digest.
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.out, "");
  EXPECT_EQ(mixed.err, "gep-lab summarize: " + Path("changed.jsonl") + ": line 1 ran experiment " +
                           changedDigest + ", not experiment " + ownDigest + " of " +
                           Path("own.jsonl") +
                           ": results of different experiments are not merged\n");

  // Lines written before results recorded the experiment ran the program's own.
  std::string oldLines;
  // Each line keeps the part before ,"experiment": and is closed with a brace, giving result lines
  // without an experiment record.
  for (std::size_t start = 0; start < ownLines.size();) {
    const std::size_t end = ownLines.find('\n', start);
    const std::string line = ownLines.substr(start, end - start);
    oldLines += line.substr(0, line.find(",\"experiment\":")) + "}\n";
    start = end + 1;
  }
  test_support::WriteFile(Path("old.jsonl"), oldLines);
  const Output old = RunSummarize({Path("old.jsonl"), Path("own.jsonl")});
  EXPECT_EQ(old.status, 1) << old.err;  // every seed repeated, none refused
  // Lines without a record count as the program's own experiment, so together with own.jsonl they
  // summarise as own.jsonl alone.
  EXPECT_EQ(old.out, RunSummarize({Path("own.jsonl")}).out);
}

TEST_F(StudyCommandsTest, ShardsAreContiguousAndAsEqualAsPossible) {
  struct Case {
    SeedRange range;
    Shard shard;
    SeedRange slice;
  };
  // 10 seeds over 3 shards give 4, 3 and 3: the remainder goes to the first shards. Two seeds from
  // 5 over 4 shards leave shard 3 empty, starting at 7. The whole 2^32 range splits exactly at
  // 2147483648.
  constexpr Case kCases[] = {
      {{1, 10}, {1, 3}, {1, 4}},
      {{1, 10}, {2, 3}, {5, 3}},
      {{1, 10}, {3, 3}, {8, 3}},
      {{5, 2}, {3, 4}, {7, 0}},
      {{0, 4294967296}, {2, 2}, {2147483648, 2147483648}},
      {{7, 1}, {1, 1}, {7, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.range.first << "+" << c.range.count << " shard "
                                    << c.shard.index << "/" << c.shard.count);
    const SeedRange slice = ShardSlice(c.range, c.shard);
    EXPECT_EQ(slice.first, c.slice.first);
    EXPECT_EQ(slice.count, c.slice.count);
  }
}

TEST_F(StudyCommandsTest, BadInputIsRefusedWithStatusTwoAndNothingWritten) {
  const std::string existing = Path("existing.jsonl");
  { std::ofstream(existing) << "kept\n"; }
  const std::string fresh = Path("fresh.jsonl");
  const std::string blocked = Path("no/such/dir/out.jsonl");
  const std::string nulCells = Path("nul.csv");
  { std::ofstream(nulCells) << std::string("x,y\n1,2\0\a\n", 10); }
  struct Case {
    std::string arguments;
    std::string message;  // the start of the first line on standard error
  };
  // Each message is found anywhere on standard error; several cases give only the start of a line
  // whose end varies.
  const Case kCases[] = {
      {"run", "--seed is required"},
      {"run --seed abc", "gep-lab run: --seed: \"abc\" is not a whole number\n"},
      {"run --seed -1", "gep-lab run: --seed: \"-1\" is not a whole number\n"},
      {"run --seed 4294967296", "gep-lab run: --seed: 4294967296 is not from 0 to 4294967295\n"},
      {"run --seed 1 --report " + blocked,
       "gep-lab run: --report: cannot open " + blocked + " for appending\n"},
      {"run --seed 1 --colour", "The following argument was not expected: --colour"},
      {"batch --runs 0", "gep-lab batch: --runs: 0 is not from 1 to 4294967296\n"},
      {"batch --runs 1e3", "gep-lab batch: --runs: \"1e3\" is not a whole number\n"},
      {"batch --runs 10 --first-seed 4294967290",
       "gep-lab batch: --runs: the last seed, 4294967290 + 10 - 1, passes 4294967295\n"},
      {"batch --runs 5 --first-seed ' 5'",
       "gep-lab batch: --first-seed: \" 5\" is not a whole number\n"},
      {"batch --runs 5 --jobs two", "gep-lab batch: --jobs: \"two\" is not a whole number\n"},
      {"batch --runs 5 --shard 3/2",
       "gep-lab batch: --shard: \"3/2\" is not I/K with I from 1 to K\n"},
      {"batch --runs 5 --shard 0/2",
       "gep-lab batch: --shard: \"0/2\" is not I/K with I from 1 to K\n"},
      {"batch --runs 5 --shard 2", "gep-lab batch: --shard: \"2\" is not I/K with I from 1 to K\n"},
      {"batch --runs 5 --out " + existing,
       "gep-lab batch: --out: " + existing + " exists (use --force to replace it)\n"},
      {"batch --runs 5 --out " + directory_.string() + " --force",
       "gep-lab batch: --out: " + directory_.string() + " exists and is not a regular file\n"},
      {"batch --runs 5 --out ''", "gep-lab batch: --out: \"\" names no file\n"},
      {"batch --runs 5 --out " + blocked,
       "gep-lab batch: --out: " + blocked + " cannot be written: No such file or directory\n"},
      {"batch --runs 5 --out " + fresh + " --jobs 1 --jobs 2",
       "--jobs: At Most 1 required but received 2"},
      {"run --seed 1 --experiment " + Path("none.toml") + " --report " + fresh,
       "gep-lab run: " + Path("none.toml") + ": cannot be read: No such file or directory\n"},
      {"run --seed 1 --set population_size=0 --report " + fresh,
       "gep-lab run: --set: population_size: 0 is not from 1 to 2147483647\n"},
      {"batch --runs 5 --set mutation_rate=2 --out " + fresh,
       "gep-lab batch: --set: mutation_rate: 2 is not from 0 to 1\n"},
      {"batch --runs 5 --set mutation_rate=0.1 --set mutation_rate=x --out " + fresh,
       "gep-lab batch: --set: mutation_rate: line 1, column 9: "},
      {"decode --set head_length=5 '**a+a*aaaaaaa-**aa/aaaaaaa+aa/-+aaaaaaa'",
       "gep-lab decode: a chromosome is 33 symbols, not 39\n"},
      {"find-seed " + existing + " --set genes=x",
       "gep-lab find-seed: --set: genes: line 1, column 9: "},
      // Every root is a logarithm of a negative number: no chromosome can score,
      // and generation 0 is made anew until the tool gives up.
      {"batch --runs 5 --first-seed 7 --set functions=L --set target=a --set 'points=[-1, -2]' "
       "--out " +
           fresh,
       "gep-lab batch: seed 7: generation 0 scored nothing 1001 times in a row; "},
      // A wheel with fewer points than slices, or a fitness too large to
      // multiply by its points, used to run for ever.
      {"batch --runs 5 --set roulette_points=20 --out " + fresh,
       "gep-lab batch: --set: roulette_points: 20 is not above population_size 30: the wheel "
       "needs more points than it has slices\n"},
      {"batch --runs 5 --set selection_range=1e306 --out " + fresh,
       "gep-lab batch: --set: selection_range: 1e+306 makes the maximum fitness 1e+307, which "
       "times the 300 roulette points passes 1e+300\n"},
      // Control bytes of the input are shown as gep shows them, a NUL too.
      {"run --seed \"$(printf '\\033[31m')\"",
       "gep-lab run: --seed: \"\\x1b[31m\" is not a whole number\n"},
      {"batch --runs 5 --set cases=" + nulCells + " --out " + fresh,
       "gep-lab batch: --set: cases: " + nulCells +
           " line 2: \"2\\x00\\x07\" is not a finite number\n"},
      {"batch --runs 5 --set 'cases=\"" + nulCells + "\\u0000x\"' --out " + fresh,
       "gep-lab batch: --set: cases: " + nulCells +
           "\\x00x cannot be read: the name holds a NUL byte\n"},
      {"summarize", "files is required"},
      {"summarize " + Path("missing.jsonl"),
       "gep-lab summarize: " + Path("missing.jsonl") + ": cannot be read\n"},
      {"summarize " + existing,
       "gep-lab summarize: " + existing + ": line 1 is not a result: not valid JSON\n"},
  };
  // Every case runs the built binary through the shell, as a user would.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const Output result = RunTool(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFile(existing), "kept\n");
  // fresh.jsonl is the output of many cases and none may create it; nor may the blocked path make
  // the directory named no.
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(Path("no")));
  // The files written by the tool's own redirections, the kept one and the cases.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 4);
}

// A run in which nothing can score shows each attempt at generation 0, then
// gives up instead of making populations for ever.
TEST_F(StudyCommandsTest, RunGivesUpWhenNothingCanScore) {
  // The same experiment that no chromosome can score at: 1001 attempts at generation 0, each
  // printing its line, then status 2.
  const Output result = RunTool(
      "run --seed 1 --set functions=L --set target=a "
      "--set 'points=[-1, -2]' --report " +
      Path("r.txt"));
  EXPECT_EQ(result.status, 2);
  std::string attempts;
  for (int attempt = 0; attempt < 1001; ++attempt) attempts += "Gen. N: 0\n";
  // EXPECT_TRUE with only the size in the message, so a failure does not print a thousand lines.
  EXPECT_TRUE(result.out == attempts) << result.out.size();
  EXPECT_EQ(result.err,
            "gep-lab run: seed 1: generation 0 scored nothing 1001 times in a row; no chromosome "
            "of this experiment seems able to score at its cases\n");
  // The header is all the report holds.
  EXPECT_TRUE(ReadFile(Path("r.txt")).ends_with("Maximum fitness: 200\n\n"));
}

// f(a, b) = a*b + a at twelve points, from a CSV: a problem of two variables
// that a batch solves in most of its runs. Runs are deterministic, so the
// count is exact; the plot of the results counts the experiment's population
// of 50 in I(g), as the summary does.
TEST_F(StudyCommandsTest, ABatchSolvesATwoTerminalProblem) {
  // 200 runs on two workers of the two-terminal experiment file.
  BatchOptions options{.runs = "200", .jobs = "2", .out = Path("two.jsonl")};
  options.experiment.file = std::string(GEP_FIXTURE_DIR) + "/two_terminal_experiment.toml";
  const Output result = RunBatch(options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("Runs: 200 (seeds 1 to 200)\nSolved: 190 (95.00%)\n"))
      << result.out;
  const std::size_t effort = result.out.find("Computational effort: E = ");
  ASSERT_NE(effort, std::string::npos);
  // 26 is the length of "Computational effort: E = ", so individuals is the number up to the next
  // space.
  const std::string individuals =
      result.out.substr(effort + 26, result.out.find(' ', effort + 26) - (effort + 26));
  // Without gnuplot the plot part is skipped, and the summary checks alone count.
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) return;
  const Output plot = RunTool("plot --results " + Path("two.jsonl") + " -o " + Path("two.svg"));
  ASSERT_EQ(plot.status, 0) << plot.err;
  // The plot must show the same effort figure that the summary printed.
  EXPECT_NE(ReadFile(Path("two.svg")).find("effort E = " + individuals + " at"), std::string::npos)
      << individuals;
}

// Named columns through every command: the example's volume and pressure,
// and 120 columns x0 to x119 whose terminals pass 'z' (U+0100 on in text).
TEST_F(StudyCommandsTest, EveryCommandWorksWithNamedColumns) {
  // A header of x0 to x119 and y, and two rows whose cell in column k is k % 7 - 3 with ".5"
  // appended; y is 1 in one row and 2 in the other.
  std::string header, row;
  for (int column = 0; column < 120; ++column) {
    header += "x" + std::to_string(column) + ",";
    row += std::to_string(column % 7 - 3) + ".5,";
  }
  test_support::WriteFile(Path("wide.csv"), header + "y\n" + row + "1\n" + row + "2\n");
  test_support::WriteFile(Path("wide.toml"),
                          "cases = \"wide.csv\"\npopulation_size = 20\n"
                          "generations = 5\n");
  struct Case {
    std::string experiment;
    std::string someName;  // a name the formulas use
  };
  const Case kCases[] = {
      {std::string(GEP_FIXTURE_DIR) + "/../../examples/named-columns/experiment.toml", "pressure"},
      {Path("wide.toml"), "x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.experiment);
    const std::string options = " --experiment " + c.experiment;
    const Output run = RunTool("run --seed 1797000000 --report " + Path("named.txt") + options);
    ASSERT_EQ(run.status, 0) << run.err;
    // The formula, up to the training figures that end the line.
    const std::size_t start = run.out.find(", formula ") + 10;
    const std::string formula =
        run.out.substr(start, run.out.find_first_of(";\n", start) - start) + '\n';
    EXPECT_NE(formula.find(c.someName), std::string::npos) << formula;
    // The report must list the names of the terminals.
    EXPECT_NE(ReadFile(Path("named.txt")).find("\nNames: a = "), std::string::npos);

    const Output batch =
        RunTool("batch --runs 3 --quiet --force --out " + Path("named.jsonl") + options);
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(ReadFile(Path("named.jsonl")).find(",\"names\":{\"a\":"), std::string::npos);
    const Output summary = RunTool("summarize " + Path("named.jsonl"));
    EXPECT_EQ(summary.status, 0) << summary.err;
    // Summarizing the batch's file reproduces the batch's own summary, timing aside.
    EXPECT_EQ(summary.out, WithoutTiming(batch.out));

    // 16 is the length of "best chromosome "; the chromosome ends at the next comma.
    const std::string best = run.out.substr(run.out.find("best chromosome ") + 16);
    const Output decode = RunTool("decode '" + best.substr(0, best.find(',')) + "'" + options);
    ASSERT_EQ(decode.status, 0) << decode.err;
    EXPECT_NE(decode.out.find("Sum: " + formula), std::string::npos) << decode.out;

    // find-seed must name the seed the report was made with, searching a window of 5 around it.
    const Output found =
        RunTool("find-seed " + Path("named.txt") + " --around 1797000000 --window 5" + options);
    EXPECT_EQ(found.out, "run 1: seed 1797000000 (2026-12-11 14:40:00 UTC)\n") << found.err;
    if (std::system("command -v gnuplot >/dev/null 2>&1") == 0) {
      EXPECT_EQ(RunTool("plot " + Path("named.txt") + " -o " + Path("named.svg")).status, 0);
      EXPECT_EQ(RunTool("plot --results " + Path("named.jsonl") + " -o " + Path("s.svg")).status,
                0);
    }
    // run opens its report for appending, so it is removed before the next experiment.
    std::filesystem::remove(Path("named.txt"));
  }
}

TEST_F(StudyCommandsTest, ForceReplacesAnExistingResultFile) {
  const std::string target = Path("results.jsonl");
  { std::ofstream(target) << "old\n"; }
  // force replaces the file: it begins with seed 1's line, with nothing of the old text.
  const Output result = RunBatch({.runs = "2", .out = target, .force = true});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(target).rfind("{\"seed\":1,", 0), 0U);
}

// Output that cannot be written is a failure of the command, whatever it
// printed: status 2 and the reason, once standard output is flushed and closed.
TEST_F(StudyCommandsTest, EveryCommandFailsWhenItsOutputCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  ASSERT_EQ(RunBatch({.runs = "3", .out = Path("three.jsonl")}).status, 0);
  const std::string report = Path("run.txt");
  ASSERT_EQ(RunTool("run --seed 1 --report " + report).status, 0);
  struct Case {
    std::string arguments;
    std::string command;
  };
  const Case kCases[] = {
      {"summarize " + Path("three.jsonl"), "summarize"},
      {"batch --runs 2 --quiet", "batch"},
      {"run --seed 1", "run"},
      {"decode '**a+a*aaaaaaa-**aa/aaaaaaa+aa/-+aaaaaaa'", "decode"},
      {"find-seed " + report + " --around 1 --window 0 --quiet", "find-seed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const std::string err = Path("tool.err");
    // Standard output goes to /dev/full, where every write fails with ENOSPC; standard input is
    // /dev/null so no command waits for input.
    const int raw = std::system((std::string(GEP_BINARY_DIR) + "/gep-lab " + c.arguments +
                                 " >/dev/full 2>" + err + " </dev/null")
                                    .c_str());
    // A process ended by a signal gives -1, which fails the check.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(ReadFile(err), "gep-lab " + c.command +
                                 ": standard output: cannot be written: No space left on device\n");
  }
  // --help must also exit with 2 when its text cannot be written; its message carries no command
  // name.
  const int help = std::system(
      (std::string(GEP_BINARY_DIR) + "/gep-lab --help >/dev/full 2>" + Path("tool.err")).c_str());
  EXPECT_EQ(WIFEXITED(help) ? WEXITSTATUS(help) : -1, 2);
  EXPECT_EQ(ReadFile(Path("tool.err")),
            "gep-lab: standard output: cannot be written: No space left on device\n");
}

// More workers than cores is allowed, and the threading library says nothing
// about it, with progress shown or not.
TEST_F(StudyCommandsTest, MoreJobsThanCoresRunWithoutAWarning) {
  // One more job than the hardware reports; a report of 0 still gives 1.
  const std::string jobs = std::to_string(std::thread::hardware_concurrency() + 1);
  const Output quiet = RunTool("batch --runs 20 --quiet --jobs " + jobs);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(quiet.out.starts_with("Runs: 20 (seeds 1 to 20)\n")) << quiet.out;
  const Output shown = RunTool("batch --runs 20 --jobs " + jobs);
  EXPECT_EQ(shown.status, 0);
  // With progress shown, standard error begins with the progress line and holds no text from the
  // threading library, looked for by its name TBB.
  EXPECT_TRUE(shown.err.starts_with("20/20 runs, ")) << shown.err;
  EXPECT_EQ(shown.err.find("TBB"), std::string::npos) << shown.err;
}

// Lines whose records differ under one digest (edited by hand) are named by
// what differs, not by the same digest twice.
TEST_F(StudyCommandsTest, DifferentExperimentsUnderOneDigestAreNamedByTheirDifference) {
  ASSERT_EQ(RunBatch({.runs = "2", .out = Path("own.jsonl")}).status, 0);
  std::string lines = ReadFile(Path("own.jsonl"));
  const std::string size = "\"population_size\":30,";
  lines.replace(lines.rfind(size), size.size(), "\"population_size\":31,");
  { std::ofstream(Path("edited.jsonl")) << lines; }
  const Output mixed = RunSummarize({Path("edited.jsonl")});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.out, "");
  const std::string digest = experiment::DefaultExperimentDigest();
  EXPECT_EQ(mixed.err, "gep-lab summarize: " + Path("edited.jsonl") +
                           ": line 2 records experiment " + digest +
                           " with population_size 31, where " + Path("edited.jsonl") +
                           " records it with 30: results of different experiments are not "
                           "merged\n");
}

}  // namespace
}  // namespace gep::lab
