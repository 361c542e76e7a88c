/*
 * Tests ReplayInputs, which reads each named file, or each file directly inside a named folder,
 * and hands its bytes to a target callback. Progress goes to one stream and refusals to the other.
 * It returns 0 after replaying, or 2 when it refuses before any input reaches the target.
 */
#include "fuzz/replay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_files.hpp"

namespace gep::fuzz {
namespace {

using test_support::WriteFile;

// Each test writes its inputs under the scratch directory and builds their names with Path.
class ReplayTest : public test_support::ScratchDirectoryTest {
 protected:
  // Replays `paths`, keeping every input handed to the target.
  int Replay(const std::vector<std::string>& paths) {
    return ReplayInputs(
        paths,
        [this](std::span<const std::uint8_t> input) {
          // Copies the bytes, so each recorded input outlives the span handed to the callback.
          seen_.emplace_back(input.begin(), input.end());
        },
        out_, errors_);
  }

  std::vector<std::string> seen_;
  std::ostringstream out_;
  std::ostringstream errors_;
};

TEST_F(ReplayTest, HandsOverAFoldersFilesInNameOrderThenTheFilesNamed) {
  std::filesystem::create_directories(directory_ / "corpus" / "nested");
  const std::string large(10000, '\x7f');  // more than one read
  const std::string binary("\0\xff\n", 3);
  WriteFile(Path("corpus/b"), "xy");
  WriteFile(Path("corpus/a"), "");
  WriteFile(Path("corpus/c"), large);
  WriteFile(Path("corpus/nested/d"), "not an input of the folder");
  WriteFile(Path("single"), binary);

  EXPECT_EQ(Replay({Path("corpus"), Path("single")}), 0);
  // The empty file "a" is still handed over, and comes first by name order; "nested/d" is never
  // read, because subfolders are not entered.
  EXPECT_EQ(seen_, (std::vector<std::string>{"", "xy", large, binary}));
  EXPECT_NE(out_.str().find("Running " + Path("corpus/c") + " (10000 bytes)\n"), std::string::npos);
  EXPECT_TRUE(out_.str().ends_with("Replayed 4 inputs\n")) << out_.str();
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(ReplayTest, RefusesBeforeAnyInputRuns) {
  std::filesystem::create_directories(directory_ / "empty" / "nested");
  WriteFile(Path("good"), "x");
  struct Case {
    std::vector<std::string> paths;
    std::string error;
  };
  const Case cases[] = {
      {{}, "replay: no inputs: name files or folders of inputs\n"},
      {{Path("good"), Path("missing")},
       "replay: " + Path("missing") + ": cannot be read: No such file or directory\n"},
      {{Path("good/x")}, "replay: " + Path("good/x") + ": cannot be read: Not a directory\n"},
      {{Path("empty")}, "replay: " + Path("empty") + ": the folder holds no inputs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Reset before each case, so each expectation sees only that case's output.
    seen_.clear();
    out_.str("");
    errors_.str("");
    // In the second case "good" is readable, yet nothing runs: every path is checked before the
    // first input is replayed.
    EXPECT_EQ(Replay(c.paths), 2);
    EXPECT_EQ(errors_.str(), c.error);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(out_.str(), "");
  }
}

}  // namespace
}  // namespace gep::fuzz
