#include "lab/memory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "experiment/experiment.hpp"
#include "run/memory_estimate.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

// Each row: an experiment too large for the memory given, and the refusal
// that names the key asking for most of it and the estimate.
TEST(MemoryTest, RefusesARunThatCannotFitNamingTheKeyAndTheEstimate) {
  struct Case {
    const char* what;
    std::function<void(experiment::Experiment&)> change;
    int runsAtOnce;
    std::string text;
    double available = 8 * kGigabyte;
  };
  const Case kCases[] = {
      {"a long head of many genes",
       [](experiment::Experiment& e) {
         e.headLength = 10000;
         e.genes = 1000;
       },
       1,
       "head_length: a run of this experiment needs about 24.6 TB of memory, 24.6 TB of it for "
       "this key: more than the 8.0 GB this process may have"},
      {"a limit of generations beyond memory",
       [](experiment::Experiment& e) { e.generations = 2147483647; }, 1,
       "generations: a run of this experiment needs about 142.0 GB of memory, 142.0 GB of it for "
       "this key: more than the 8.0 GB this process may have"},
      {"a population that fits once but not on every worker",
       [](experiment::Experiment& e) { e.populationSize = 3000000; }, 4,
       "population_size: a run of this experiment needs about 6.1 GB of memory, 5.0 GB of it for "
       "this key, and 4 runs at once about 24.2 GB: more than the 8.0 GB this process may have"},
      // 20 blocks of 512 rows: 2^19 entries are wanted, and a budget of 8 GiB allows them all.
      {"a cache budget beyond memory",
       [](experiment::Experiment& e) {
         e.populationSize = 3000;
         e.cacheMib = 8192;
         e.cases.inputs.assign(10000, 1.0);
         e.cases.targets.assign(10000, 2.0);
       },
       1,
       "cache_mib: a run of this experiment needs about 2.1 GB of memory, 2.0 GB of it for this "
       "key: more than the 1.0 GB this process may have",
       kGigabyte},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    experiment::Experiment experiment;
    c.change(experiment);
    const experiment::Verdict refusal = CheckRunsFit(experiment, c.runsAtOnce, 1, c.available);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->Text(), c.text);
  }
  // The program's own experiment fits in a megabyte; and one run of the
  // population above fits where four do not.
  EXPECT_FALSE(CheckRunsFit(experiment::Experiment{}, 1, 1, 1024.0 * 1024.0));
  experiment::Experiment large;
  large.populationSize = 3000000;
  EXPECT_FALSE(CheckRunsFit(large, 1, 1, 8 * kGigabyte));
  // Without a cache the data take what a block of rows needs: a million cases
  // of a population of 500 fit in a gigabyte.
  experiment::Experiment manyCases;
  manyCases.populationSize = 500;
  manyCases.genes = 5;
  manyCases.headLength = 10;
  manyCases.cases.inputs.assign(1000000, 1.0);
  manyCases.cases.targets.assign(1000000, 2.0);
  EXPECT_FALSE(CheckRunsFit(manyCases, 1, 1, kGigabyte));
  // Each thread of a run evaluates trees in its own block of rows: 86 KB
  // apiece here, so 4096 of them pass what one run fits in.
  const double oneThread = run::EstimateRunMemory(manyCases, 1).bytes;
  const double lastByte = oneThread + 1024.0 * 1024.0;
  EXPECT_FALSE(CheckRunsFit(manyCases, 1, 2, lastByte));
  const experiment::Verdict refusal = CheckRunsFit(manyCases, 1, 4096, lastByte);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->key, "cases");
}

TEST(MemoryTest, RefusesAChromosomeWhoseScoringCannotFit) {
  experiment::Experiment longHead;
  longHead.functions = "+";
  longHead.headLength = 100000;
  longHead.genes = 1;
  const experiment::Verdict refusal = CheckScoringFits(longHead, 8 * kGigabyte);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->Text(),
            "head_length: scoring a chromosome of this experiment needs about 83.8 GB of memory, "
            "83.8 GB of it for this key: more than the 8.0 GB this process may have");
  EXPECT_FALSE(CheckScoringFits(experiment::Experiment{}, 1024.0 * 1024.0));
}

// Memory that runs out ends a command with status 1 and one line naming what
// asked for it: the innermost asker that knows, or the command's own.
TEST(MemoryTest, NamesWhatAskedForMemoryThatRanOut) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int status;
    std::string line;
  };
  const Case kCases[] = {
      {"no failure", [] { return 2; }, 2, ""},
      {"any allocation", []() -> int { throw std::bad_alloc(); }, 1,
       "gep-lab summarize: out of memory: the summary\n"},
      {"a named buffer", []() -> int { throw genome::OutOfMemory("pParseTree"); }, 1,
       "gep-lab summarize: out of memory: the summary\n"},
      {"a file being read",
       [] { return AskingFor("r.jsonl", []() -> int { throw std::bad_alloc(); }); }, 1,
       "gep-lab summarize: out of memory: r.jsonl\n"},
      {"a file inside another asker",
       [] {
         return AskingFor("outer", [] {
           return AskingFor("inner.jsonl", []() -> int { throw genome::OutOfMemory("x"); });
         });
       },
       1, "gep-lab summarize: out of memory: inner.jsonl\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ostringstream err;
    EXPECT_EQ(GuardMemory("summarize", "the summary", err, c.body), c.status);
    EXPECT_EQ(err.str(), c.line);
  }
}

// The built tool under a limit of address space: each command that takes
// memory in proportion to its input ends with status 1 and its one line, not
// an abort. The sanitizers reserve more address space than any such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class MemoryLimitTest : public test_support::ScratchDirectoryTest {
 protected:
  struct Output {
    int status;
    std::string err;
  };
  Output RunToolWithin(int kilobytes, const std::string& arguments) const {
    const std::string err = Path("tool.err");
    const std::string command = "ulimit -v " + std::to_string(kilobytes) + "; '" + GEP_BINARY_DIR +
                                "/gep-lab' " + arguments + " >/dev/null 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_support::ReadFile(err)};
  }
  // A result line of the program's experiment that lists `generations`
  // generations, all unsolved.
  static std::string LongResultLine(int generations) {
    std::string figures;
    for (int g = 0; g < generations; ++g)
      figures += g == 0 ? "123.456789012345" : ", 123.456789012345";
    return "{\"seed\": 1, \"outcome\": \"last-generation\", \"last_generation\": " +
           std::to_string(generations - 1) +
           ", \"best_fitness\": 123.456789012345, \"best_chromosome\": "
           "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\", \"formula\": \"a + a + a\", "
           "\"best_by_generation\": [" +
           figures + "], \"average_by_generation\": [" + figures +
           "], \"experiment\": {\"digest\": \"0b1f56d6c69f7270\", \"population_size\": 30, "
           "\"generations\": " +
           std::to_string(generations) +
           ", \"head_length\": 6, \"genes\": 3, \"functions\": \"*+-/\", \"linking_function\": "
           "\"+\", \"mutation_rate\": 0.044, \"one_point_rate\": 0.3, \"two_point_rate\": 0.3, "
           "\"gene_recombination_rate\": 0.1, \"gene_transposition_rate\": 0.1, \"is_rate\": 0.1, "
           "\"is_lengths\": [1, 2, 3], \"ris_rate\": 0.1, \"ris_lengths\": [1, 2, 3], "
           "\"selection_range\": 100.0, \"precision\": 0.01, \"roulette_points\": 300, "
           "\"terminals\": \"a\", \"case_count\": 10}}\n";
  }
};

TEST_F(MemoryLimitTest, CommandsEndWithOutOfMemoryAndWhatAskedForIt) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limit";
  const std::string results = Path("long.jsonl");
  test_support::WriteFile(results, LongResultLine(300000));
  const std::string deepHead = std::string(2000, '+') + std::string(2001, 'a');
  // Each limit lets the command pass its check of what fits, then fall short.
  // A run's memory runs out in one of its named buffers or elsewhere, as the
  // build's allocations fall under the limit: either line names what asked.
  struct Case {
    const char* what;
    int kilobytes;
    std::string arguments;
    std::string line;
    std::string bufferLine = "";
  };
  const Case kCases[] = {
      {"summarize", 60000, "summarize '" + results + "'",
       "gep-lab summarize: out of memory: " + results + "\n"},
      {"plot --results", 60000, "plot --results '" + results + "' -o '" + Path("p.svg") + "'",
       "gep-lab plot: out of memory: " + results + "\n"},
      {"decode", 60000, "decode --set functions=+ --set head_length=2000 --set genes=1 " + deepHead,
       "gep-lab decode: out of memory: the chromosome\n"},
      // Under its own name, not the program's "gep: out of memory".
      {"run", 60000, "run --seed 1 --set population_size=20000 --set generations=2",
       "gep-lab run: out of memory: the run of seed 1\n"},
      {"batch", 60000,
       "batch --runs 1 --jobs 1 --quiet --set population_size=20000 --set generations=2",
       "gep-lab batch: out of memory: the run of seed 1\n",
       "gep-lab batch: seed 1: Error! No memory for pResultadosModelo!!\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Output output = RunToolWithin(c.kilobytes, c.arguments);
    EXPECT_EQ(output.status, 1);
    if (c.bufferLine.empty()) {
      EXPECT_EQ(output.err, c.line);
    } else {
      EXPECT_THAT(output.err, ::testing::AnyOf(c.line, c.bufferLine));
    }
  }
}

// A file with no line end is read in bounded memory and refused at once.
TEST_F(MemoryLimitTest, AResultFileWithNoLineEndIsRefusedNotReadWhole) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limit";
  const Output zeros = RunToolWithin(60000, "summarize /dev/zero");
  EXPECT_EQ(zeros.status, 2);
  EXPECT_EQ(zeros.err, "gep-lab summarize: /dev/zero: line 1 is not a result: not valid JSON\n");
}

}  // namespace
}  // namespace gep::lab
