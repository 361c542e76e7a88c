#include "lab/find_seed.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment_file.hpp"
#include "lab/study_commands.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

using test_support::Fixture;
using test_support::ReportOf;

struct Found {
  int status;
  std::string out;
  std::string errors;
};

Found Search(const FindSeedOptions& options,
             const experiment::Experiment& experiment = experiment::Experiment{}) {
  std::ostringstream out;
  std::ostringstream errors;
  const int status = FindSeed(options, out, errors, experiment);
  return {status, out.str(), errors.str()};
}

void SetModificationTime(const std::filesystem::path& path, std::uint32_t seconds) {
  const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

class FindSeedTest : public test_support::ScratchDirectoryTest {};

// Two runs appended to one file a couple of minutes apart; the file was last
// written a little after the second started.
TEST_F(FindSeedTest, FindsEveryRunAroundTheFilesModificationTime) {
  const auto path = directory_ / "study.txt";
  test_support::WriteFile(path, ReportOf(1797000000) + ReportOf(1797000123));
  SetModificationTime(path, 1797000124);
  const std::string expected =
      "run 1: seed 1797000000 (2026-12-11 14:40:00 UTC)\n"
      "run 2: seed 1797000123 (2026-12-11 14:42:03 UTC)\n";
  const Found found = Search({path.string(), {}, {}});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, expected);
  EXPECT_EQ(found.errors, "");
  // The same centre given as a time, and as seconds, with a window just wide enough.
  EXPECT_EQ(Search({path.string(), "2026-12-11T14:42:04Z", "124"}).out, expected);
  EXPECT_EQ(Search({path.string(), "1797000061", "62"}).out, expected);
}

// Unless quiet, the search says first what it searches, then shows its
// progress. A run stopped in the middle of a listing is searched as the
// beginning of its replay.
TEST_F(FindSeedTest, SaysWhatItSearchesAndFindsARunStoppedInAListing) {
  const auto path = directory_ / "study.txt";
  const std::string second = ReportOf(1797000123);
  const std::string stopped = second.substr(0, second.find("-[ 7]"));
  test_support::WriteFile(path, ReportOf(1797000000) + stopped.substr(0, stopped.rfind('\n') + 1));
  FindSeedOptions options{path.string(), "1797000100", "200"};
  options.progress = Progress::Style::kLines;
  const Found found = Search(options);
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out,
            "run 1: seed 1797000000 (2026-12-11 14:40:00 UTC)\n"
            "run 2: seed 1797000123 (2026-12-11 14:42:03 UTC)\n");
  EXPECT_TRUE(found.errors.starts_with(
      "gep-lab find-seed: searching 2 runs among the seeds 1796999900 to 1797000300\n2/2 runs, "))
      << found.errors;
}

TEST_F(FindSeedTest, FindsTheKeptReportsSeeds) {
  const auto path = directory_ / "kept.txt";
  test_support::WriteFile(path, Fixture("seed_117_report.txt") + Fixture("seed_1_report.txt"));
  const Found found = Search({path.string(), "60", "100"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out,
            "run 1: seed 117 (1970-01-01 00:01:57 UTC)\n"
            "run 2: seed 1 (1970-01-01 00:00:01 UTC)\n");
}

// Exit status 1 when a run has no seed in the window; the other runs are still found.
TEST_F(FindSeedTest, ReportsRunsItCannotFind) {
  const auto path = directory_ / "study.txt";
  const std::string seed1 = Fixture("seed_1_report.txt");
  // A run stopped before its first listing, as when a buffer cannot be created.
  const std::string headerOnly = seed1.substr(0, seed1.find("Generation N: 0"));
  test_support::WriteFile(path, Fixture("seed_117_report.txt") + headerOnly + seed1);
  const Found found = Search({path.string(), "1000", "900"});
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(found.out,
            "run 1: seed 117 (1970-01-01 00:01:57 UTC)\n"
            "run 2: not found between 100 and 1900 (the run has no generation listing)\n"
            "run 3: not found between 100 and 1900\n");
}

// A run of another experiment, as `gep-lab run --experiment` writes it: found
// in that experiment, and refused before any search in an experiment that its
// header does not state.
TEST_F(FindSeedTest, FindsARunOfAnotherExperimentAndRefusesAnyOther) {
  const std::string file = std::string(GEP_FIXTURE_DIR) + "/two_terminal_experiment.toml";
  const auto path = directory_ / "two.txt";
  std::ostringstream console;
  std::ostringstream runErrors;
  ASSERT_EQ(RunSeed({"1797000000", path.string(), {file, {}}}, console, runErrors), 0)
      << runErrors.str();
  SetModificationTime(path, 1797000002);
  const Found found = Search({path.string(), {}, {}}, *experiment::LoadExperiment(file, {}));
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, "run 1: seed 1797000000 (2026-12-11 14:40:00 UTC)\n");
  EXPECT_EQ(found.errors, "");

  std::string cases = test_support::Fixture("two_terminal_cases.csv");
  cases.replace(cases.rfind("-7.5"), 4, "-7.4");
  const auto changedCases = directory_ / "changed.csv";
  test_support::WriteFile(changedCases, cases);
  struct Case {
    std::optional<std::string> file;
    std::vector<std::string> overrides;
    std::string states;
  };
  const Case kCases[] = {
      {std::nullopt, {}, "terminals \"ab\" where the experiment has \"a\""},
      {file, {"population_size=30"}, "population size 50 where the experiment has 30"},
      {file, {"linking_function=*"}, "linking function \"+\" where the experiment has \"*\""},
      {file, {"mutation_rate=0.0441"}, "mutation rate 0.044 where the experiment has 0.0441"},
      {file,
       {"ris_lengths=[1, 3]"},
       "lengths of RIS elements 1, 2, 3 where the experiment has 1, 3"},
      {file,
       {"cases=" + changedCases.string()},
       "fitness case 11 (2.5, -4, target -7.5) where the experiment has (2.5, -4, target -7.4)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.states);
    const Found refused =
        Search({path.string(), {}, {}}, *experiment::LoadExperiment(c.file, c.overrides));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.errors, "gep-lab find-seed: " + path.string() +
                                  ": run 1 is not of the experiment searched: its header states " +
                                  c.states +
                                  "; give the run's experiment with --experiment and "
                                  "--set\n");
  }
}

}  // namespace
}  // namespace gep::lab
