// scripts/slurm-study.sh against stand-ins for sbatch and squeue that record
// what would be submitted.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/report_files.hpp"

namespace gep {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

class SlurmStudyTest : public test_support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    fs::create_directories(Path("bin"));
    // Each call's arguments on one line; a job id for --parsable.
    WriteFile(Path("bin/sbatch"),
              "#!/bin/sh\necho \"$*\" >>\"" + Path("submitted") + "\"\necho 42\n");
    WriteFile(Path("bin/squeue"), "#!/bin/sh\n");
    for (const char* tool : {"bin/sbatch", "bin/squeue"}) {
      fs::permissions(Path(tool), fs::perms::owner_all);
    }
  }

  // The script's exit status with `options`, the stand-ins first on the path.
  int Study(const std::string& options) const {
    const std::string script = std::string(GEP_FIXTURE_DIR) + "/../../scripts/slurm-study.sh";
    const std::string command = "PATH=\"" + Path("bin") + ":$PATH\" " + script + " --gep-lab " +
                                GEP_BINARY_DIR + "/gep-lab --out " + Path("study") + " " + options +
                                " >/dev/null 2>" + Path("err");
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

// Numbers are decimal whatever their leading zeros (bash would read 010 as
// eight and fail on 09): the study record, the array and the shards' own
// arguments agree.
TEST_F(SlurmStudyTest, NumbersAreReadAsDecimal) {
  struct Case {
    std::string options;
    std::string record;          // the first line of study.txt
    std::string array;           // in the array's submission
    std::string shardArguments;  // first seed, runs, shards, cores, as the shards get them
  };
  const Case kCases[] = {
      {"--runs 100 --shards 010", "seeds 1 to 100 in 10 shards", "--array=1-10", " 1 100 10 1 "},
      {"--runs 09 --shards 3", "seeds 1 to 9 in 3 shards", "--array=1-3", " 1 9 3 1 "},
      {"--runs 5 --first-seed 010 --shards 1 --cpus-per-task 02", "seeds 10 to 14 in 1 shards",
       "--array=1-1", " 10 5 1 2 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    fs::remove_all(Path("study"));
    fs::remove(Path("submitted"));
    ASSERT_EQ(Study(c.options), 0) << ReadFile(Path("err"));
    const std::string record = ReadFile(Path("study/study.txt"));
    EXPECT_EQ(record.substr(0, record.find('\n')), c.record);
    const std::string submitted = ReadFile(Path("submitted"));
    const std::string array = submitted.substr(0, submitted.find('\n'));
    EXPECT_NE(array.find(c.array + " "), std::string::npos) << array;
    EXPECT_NE(
        array.find("shard.sbatch " + std::string(GEP_BINARY_DIR) + "/gep-lab" + c.shardArguments),
        std::string::npos)
        << array;
  }
}

// Anything but a decimal number in range is refused before anything is submitted.
TEST_F(SlurmStudyTest, BadNumbersAreRefused) {
  const std::string kCases[] = {"--runs 0x10 --shards 1",
                                "--runs 1e3 --shards 1",
                                "--runs 10 --shards -1",
                                "--runs 99999999999 --shards 1",
                                "--runs '' --shards 1",
                                "--runs 10 --shards 011",
                                "--runs 5 --shards 1 --first-seed 4294967292"};
  for (const std::string& options : kCases) {
    SCOPED_TRACE(options);
    EXPECT_EQ(Study(options), 2);
    EXPECT_EQ(ReadFile(Path("err")).rfind("slurm-study.sh: ", 0), 0U);
    EXPECT_FALSE(fs::exists(Path("submitted")));
  }
}

// A shard that Slurm requeues starts again and goes on with what it wrote:
// the array may be requeued, and each shard's batch resumes.
TEST_F(SlurmStudyTest, ShardsResumeWhenRequeued) {
  ASSERT_EQ(Study("--runs 10 --shards 2"), 0) << ReadFile(Path("err"));
  const std::string submitted = ReadFile(Path("submitted"));
  EXPECT_NE(submitted.substr(0, submitted.find('\n')).find(" --requeue "), std::string::npos);
  EXPECT_NE(ReadFile(Path("study/logs/shard.sbatch")).find(" --resume "), std::string::npos);
}

}  // namespace
}  // namespace gep
