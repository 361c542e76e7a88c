#pragma once

// Helpers for the study tool's tests: kept reports, reports made in memory
// from a seed, and a scratch directory per test.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "experiment/experiment.hpp"
#include "run/run.hpp"
#include "run/start.hpp"

namespace gep::test_support {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// What a command gave: its exit status (-1 when a signal ended it) and its two outputs.
struct CommandOutput {
  int status;
  std::string out;
  std::string err;
};

// Runs `command` in the shell with its standard output and error sent to the
// files `out` and `err`, and no standard input.
inline CommandOutput RunShellCommand(const std::string& command, const std::filesystem::path& out,
                                     const std::filesystem::path& err) {
  const std::string redirected =
      command + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int raw = std::system(redirected.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::filesystem::path(GEP_FIXTURE_DIR) / name);
}

// The console lines "Gen. N: g" of generations `first` to `last`.
inline std::string GenerationLines(int first, int last) {
  std::string lines;
  for (int g = first; g <= last; ++g) lines += "Gen. N: " + std::to_string(g) + "\n";
  return lines;
}

// The report up to, not including, the listing of `generation`.
inline std::string ReportBefore(const std::string& report, int generation) {
  const std::size_t end = report.find("Generation N: " + std::to_string(generation) + "\n");
  return report.substr(0, end);
}

// The report the program writes for `seed` in `experiment`; `scoringCases`
// may make chosen generations score nothing.
inline std::string ReportOf(std::uint32_t seed,
                            const experiment::Experiment& experiment = experiment::Experiment{},
                            run::ScoringCases* scoringCases = nullptr) {
  std::ostringstream report;
  run::Replay(seed, experiment, report, {.scoringCases = scoringCases});
  return report.str();
}

// Scores the chosen evaluation against targets nobody can come near, so that
// every chromosome of that generation scores 0.
class UnreachableAt final : public run::ScoringCases {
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
