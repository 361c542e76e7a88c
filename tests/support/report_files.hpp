#pragma once

// Helpers for the study tool's tests: kept reports, reports made in memory
// from a seed, and a scratch directory per test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/report.hpp"
#include "driver/run.hpp"
#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"

namespace gep::test_support {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::filesystem::path(GEP_FIXTURE_DIR) / name);
}

class NoReopener final : public genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

// The report the program writes for `seed`, in `experiment` (nullptr: the
// program's own); `scoringCases` may make chosen generations score nothing.
inline std::string ReportOf(std::uint32_t seed, driver::ScoringCases* scoringCases = nullptr,
                            const experiment::Experiment* experiment = nullptr) {
  std::ostringstream report;
  std::ostream console(nullptr);
  driver::ReportWriter writer(report, console, "memory");
  NoReopener reopener;
  genome::HeapAllocation heap;
  driver::RunContext context{console, writer, reopener, heap, scoringCases};
  context.experiment = experiment;
  driver::RunToCompletion(seed, context);
  return report.str();
}

// Scores the chosen evaluation against targets nobody can come near, so that
// every chromosome of that generation scores 0.
class UnreachableAt final : public driver::ScoringCases {
 public:
  explicit UnreachableAt(int evaluation) : evaluation_(evaluation) {
    unreachable_.terminals = "a";
    unreachable_.inputs.assign(10, 1.0);
    unreachable_.targets.assign(10, 1e12);
  }
  const genome::CaseTable& CasesFor(int evaluation,
                                    const genome::CaseTable& experimentCases) override {
    return evaluation == evaluation_ ? unreachable_ : experimentCases;
  }

 private:
  int evaluation_;
  genome::CaseTable unreachable_;
};

// A directory of its own for each test, removed afterwards.
class ScratchDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() /
                 (std::string("gep_lab_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  std::filesystem::path directory_;
};

}  // namespace gep::test_support
