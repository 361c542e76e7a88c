#include "lab/find_seed.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdint>
#include <sstream>
#include <string>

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

Found Search(const FindSeedOptions& options) {
  std::ostringstream out;
  std::ostringstream errors;
  const int status = FindSeed(options, out, errors);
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

}  // namespace
}  // namespace gep::lab
