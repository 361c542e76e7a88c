#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

#include "driver/program.hpp"
#include "support/report_files.hpp"

namespace gep::driver {
namespace {

namespace fs = std::filesystem;

using test_support::Fixture;
using test_support::GenerationLines;
using test_support::ReadFile;

struct ProgramResult {
  int status;
  std::string console;
};

ProgramResult RunWithInput(const std::string& input, std::uint32_t seed) {
  std::istringstream in(input);
  std::ostringstream console;
  std::ostringstream errors;
  genome::HeapAllocation heap;
  const int status = RunProgram(in, console, errors, seed, heap);
  EXPECT_EQ(errors.str(), "");
  return {status, console.str()};
}

// Each test gets a directory of its own for report files.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::temp_directory_path() / (std::string("gep_") + info->test_suite_name() + "_" +
                                              info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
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
  constexpr Case kCases[] = {{1, "seed_1_report.txt", 33}, {117, "seed_117_report.txt", 49}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    const std::string path = ReportPath(std::to_string(c.seed) + ".txt");
    const ProgramResult result = RunWithInput(path + "\n", c.seed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "Enter file name: " + GenerationLines(0, c.lastGeneration));
    EXPECT_EQ(ReadFile(path), Fixture(c.fixture));
  }
}

TEST_F(ProgramTest, AppendsAfterWhatTheFileHeld) {
  const std::string path = ReportPath();
  { std::ofstream(path) << "notes from before\n"; }
  RunWithInput("  " + path + "  and more words", 1);
  RunWithInput(path, 1);
  const std::string report = Fixture("seed_1_report.txt");
  EXPECT_EQ(ReadFile(path), "notes from before\n" + report + report);
}

TEST_F(ProgramTest, NameThatCannotBeOpenedCostsOnlyTheReport) {
  struct Case {
    std::string input;
    std::string name;
  };
  const std::string missing = ReportPath("no/such/dir/run.txt");
  const std::string tooLong = ReportPath(std::string(300, 'n'));
  const Case kCases[] = {{missing, missing}, {"", ""}, {" \n\t ", ""}, {tooLong, tooLong}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const std::string unable = "Unable to open " + c.name + " for appending.\n";
    const ProgramResult result = RunWithInput(c.input, 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "Enter file name: " + unable + unable + GenerationLines(0, 33));
  }
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ProgramTest, NameLongerThanEightyBytesIsUsedWhole) {
  const std::string path = ReportPath(std::string(200, 'r') + ".txt");
  EXPECT_EQ(RunWithInput(path, 1).status, 0);
  EXPECT_EQ(ReadFile(path), Fixture("seed_1_report.txt"));
}

TEST_F(ProgramTest, LostReportLinesAreAnnouncedOnceAndEndWithStatusTwo) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const ProgramResult result = RunWithInput("/dev/full", 1);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.console,
            "Enter file name: Unable to write to /dev/full.\n" + GenerationLines(0, 33));
}

// A file that may not grow past a size, as on a full disk: the write that
// reaches the limit is taken in part and the rest refused. Both the limit and
// the signal it sends are restored when the test ends.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
};

// The file takes the start of a line and refuses the rest; the report still
// ends at a line end, after the last whole line, as when memory runs out.
TEST_F(ProgramTest, AFullDiskLeavesNoTornLine) {
  const std::string report = Fixture("seed_1_report.txt");
  const std::string path = ReportPath();
  // Appended after an earlier report, which stays whole.
  const std::string before = "an earlier line\n";
  test_support::WriteFile(path, before);
  const std::size_t lineStart = report.find("Generation N: 1\n");
  ASSERT_NE(lineStart, std::string::npos);
  ProgramResult result{};
  {
    const FileSizeLimit limit(before.size() + lineStart + 40);  // 40 bytes into a row
    result = RunWithInput(path, 1);
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.console.find("Gen. N: 1\nUnable to write to " + path + ".\n"), std::string::npos)
      << result.console;
  const std::size_t wholeLines = report.rfind('\n', lineStart + 39) + 1;
  EXPECT_EQ(ReadFile(path), before + report.substr(0, wholeLines));
}

// Hands out the first bytes of a name, then fails as a stream does when it
// cannot grow what it reads into.
class FailingPartWay final : public std::streambuf {
 public:
  explicit FailingPartWay(std::string start) : start_(std::move(start)) {
    setg(start_.data(), start_.data(), start_.data() + start_.size());
  }

 protected:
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
  EXPECT_EQ(RunProgram(input, console, errors, 1, heap), 1);
  EXPECT_EQ(console.str(), "Enter file name: ");
  EXPECT_EQ(errors.str(), "gep: out of memory\n");
  EXPECT_FALSE(fs::exists(start));
}

}  // namespace
}  // namespace gep::driver
