// Resuming an interrupted batch, stopping one by a signal, and publishing its
// result file without losing anyone's results.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "lab/study_commands.hpp"
#include "support/report_files.hpp"

extern char** environ;

namespace gep::lab {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

using Output = test_support::CommandOutput;

std::string WithoutTiming(const std::string& summary) {
  const std::size_t timing = summary.find("Runs per second: ");
  return timing == std::string::npos ? summary : summary.substr(0, timing);
}

// The first `count` lines of `text`, line ends included.
std::string FirstLines(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until `condition` holds, for at most a minute.
template <typename Condition>
bool AwaitCondition(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class BatchResumeTest : public test_support::ScratchDirectoryTest {
 protected:
  static constexpr std::size_t kRuns = 12;

  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    const Output whole = RunBatch({.runs = "12", .firstSeed = "5", .out = Path("whole.jsonl")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    wholeFile_ = ReadFile(Path("whole.jsonl"));
    wholeSummary_ = WithoutTiming(whole.out);
    ASSERT_EQ(LineCount(wholeFile_), kRuns);
  }

  static Output RunBatch(BatchOptions options) {
    std::ostringstream out, err;
    const int status = Batch(options, out, err);
    return {status, out.str(), err.str()};
  }
  Output Resume(const std::string& target) {
    return RunBatch({.runs = "12", .firstSeed = "5", .out = target, .resume = true});
  }
  // The lines another batch writes, as a partial file would hold them.
  std::string LinesOf(BatchOptions options) {
    options.out = Path("other.jsonl");
    EXPECT_EQ(RunBatch(options).status, 0);
    const std::string lines = ReadFile(Path("other.jsonl"));
    fs::remove(Path("other.jsonl"));
    return lines;
  }

  std::string wholeFile_;
  std::string wholeSummary_;
};

// Whatever the interruption left, a resume keeps every complete line, drops
// a torn last one, runs the missing seeds and publishes the file and summary
// of an uninterrupted batch.
TEST_F(BatchResumeTest, AResumedBatchIsTheUninterruptedOne) {
  struct Case {
    std::size_t completeLines;
    std::size_t tornBytes;  // of the next line
  };
  constexpr Case kCases[] = {{0, 0}, {0, 40}, {5, 1}, {5, 300}, {11, 0}, {12, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.completeLines << " lines, " << c.tornBytes << " torn");
    const std::string target = Path("resumed.jsonl");
    const std::string kept = FirstLines(wholeFile_, c.completeLines);
    WriteFile(target + ".partial", kept + wholeFile_.substr(kept.size(), c.tornBytes));
    const Output resumed = Resume(target);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(WithoutTiming(resumed.out), wholeSummary_);
    EXPECT_EQ(ReadFile(target), wholeFile_);
    EXPECT_FALSE(fs::exists(target + ".partial"));
    fs::remove(target);
  }
}

// A partial file that is not this batch's is refused, naming the first
// difference, and left as it was; nothing is published.
TEST_F(BatchResumeTest, APartialFileOfAnotherBatchIsRefusedAndLeftAlone) {
  const std::string target = Path("r.jsonl");
  const std::string partial = target + ".partial";
  const std::string otherExperiment =
      LinesOf({.runs = "2", .firstSeed = "5", .experiment = {{}, {"mutation_rate=0.05"}}});
  const std::vector<std::string> otherSettings{"mutation_rate=0.05"};
  const auto other = experiment::LoadExperiment(std::nullopt, otherSettings);
  ASSERT_TRUE(other);
  const std::string otherDigest = experiment::ExperimentDigest(*other);
  std::string edited = FirstLines(wholeFile_, 3);
  edited.replace(edited.rfind("\"recreations\":0"), 15, "\"recreations\": 0");
  const std::string pastTheEnd =
      wholeFile_ + LinesOf({.runs = "13", .firstSeed = "5"}).substr(wholeFile_.size());
  struct Case {
    std::string name;
    std::string partial;
    std::string reason;
  };
  const Case kCases[] = {
      {"other seeds", LinesOf({.runs = "3", .firstSeed = "6"}),
       "line 1 holds seed 6, not seed 5: it is of other seeds"},
      {"other experiment", otherExperiment,
       "line 1 ran experiment " + otherDigest + ", not this batch's experiment " +
           experiment::DefaultExperimentDigest()},
      {"other bytes", edited, "line 3 is not the line this batch writes for seed 7"},
      {"no result", FirstLines(wholeFile_, 1) + "garbage\n",
       "line 2 is not a result: not valid JSON"},
      {"past the last seed", pastTheEnd, "line 13 holds seed 17, past this batch's last seed 16"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(partial, c.partial);
    const Output resumed = Resume(target);
    EXPECT_EQ(resumed.status, 2);
    EXPECT_EQ(resumed.out, "");
    EXPECT_EQ(resumed.err, "gep-lab batch: " + partial + ": " + c.reason + "\n");
    EXPECT_EQ(ReadFile(partial), c.partial);
    EXPECT_FALSE(fs::exists(target));
  }
}

// A partial file is never taken from a batch still writing it, nor followed
// through a symbolic link; without --resume one is left alone, with the way
// to go on with it.
TEST_F(BatchResumeTest, APartialFileIsTakenOverOnlyWhenAsked) {
  const std::string target = Path("r.jsonl");
  const std::string partial = target + ".partial";
  const std::string kept = FirstLines(wholeFile_, 4);
  WriteFile(partial, kept);
  const Output fresh = RunBatch({.runs = "12", .firstSeed = "5", .out = target});
  EXPECT_EQ(fresh.status, 2);
  EXPECT_EQ(fresh.err, "gep-lab batch: --out: " + target + " has the partial file " + partial +
                           " of an interrupted batch: add --resume to go on with it, or remove it "
                           "to start again\n");
  {
    const int running = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    const std::string busy = "gep-lab batch: --out: " + target +
                             " is being written by a batch still running (its partial file " +
                             partial + " is locked)\n";
    EXPECT_EQ(Resume(target).err, busy);
    EXPECT_EQ(RunBatch({.runs = "12", .firstSeed = "5", .out = target}).err, busy);
    ::close(running);
  }
  EXPECT_EQ(ReadFile(partial), kept);
  fs::rename(partial, Path("elsewhere"));
  fs::create_symlink(Path("elsewhere"), partial);
  const Output linked = Resume(target);
  EXPECT_EQ(linked.status, 2);
  EXPECT_EQ(linked.err, "gep-lab batch: --out: " + target + " has a partial file " + partial +
                            " that is not a regular file\n");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadFile(Path("elsewhere")), kept);
}

// --resume needs --out; with nothing to resume it says so and runs every seed.
TEST_F(BatchResumeTest, ResumeWithoutAPartialFileRunsEverySeed) {
  const Output noOut = RunBatch({.runs = "12", .firstSeed = "5", .resume = true});
  EXPECT_EQ(noOut.status, 2);
  EXPECT_EQ(
      noOut.err,
      "gep-lab batch: --resume: goes on with the partial file of an --out file: give --out\n");
  const std::string target = Path("r.jsonl");
  const Output resumed = Resume(target);
  EXPECT_EQ(resumed.status, 0);
  EXPECT_EQ(resumed.err, "gep-lab batch: --resume: " + target + " has no partial file " + target +
                             ".partial: every seed is run\n");
  EXPECT_EQ(ReadFile(target), wholeFile_);
}

// The partial file is named by the target alone: one a process of the same
// id left under the old name trips nothing.
TEST_F(BatchResumeTest, AStalePartialFileOfAReusedProcessIdTripsNothing) {
  const std::string target = Path("r.jsonl");
  const std::string stale = target + ".partial-" + std::to_string(::getpid());
  WriteFile(stale, "left by a process long gone\n");
  const Output result = RunBatch({.runs = "12", .firstSeed = "5", .out = target});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(target), wholeFile_);
  EXPECT_EQ(ReadFile(stale), "left by a process long gone\n");
}

// --out never replaces a symbolic link, dangling or not, nor follows one.
TEST_F(BatchResumeTest, OutIsNeverASymbolicLink) {
  WriteFile(Path("regular.jsonl"), "kept\n");
  fs::create_symlink(Path("regular.jsonl"), Path("link.jsonl"));
  fs::create_symlink(Path("nowhere.jsonl"), Path("dangling.jsonl"));
  for (const std::string name : {"link.jsonl", "dangling.jsonl"}) {
    SCOPED_TRACE(name);
    const Output result = RunBatch({.runs = "2", .out = Path(name), .force = true});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "gep-lab batch: --out: " + Path(name) +
                              " is a symbolic link: results go to a regular file or a new name "
                              "only\n");
    EXPECT_TRUE(fs::is_symlink(Path(name)));
    EXPECT_FALSE(fs::exists(Path(name) + ".partial"));
  }
  EXPECT_EQ(ReadFile(Path("regular.jsonl")), "kept\n");
  EXPECT_FALSE(fs::exists(Path("nowhere.jsonl")));
}

// Two batches writing one --out: the one that publishes second does not
// replace the other's file; it exits 2 and keeps its results in the partial
// file it names, which a resume with --force then publishes without a run.
TEST_F(BatchResumeTest, ABatchThatLosesThePublishKeepsItsResults) {
  const std::string target = Path("r.jsonl");
  const std::string partial = target + ".partial";
  Output loser{};
  std::thread batch(
      [&] { loser = RunBatch({.runs = "400", .firstSeed = "5", .jobs = "1", .out = target}); });
  EXPECT_TRUE(AwaitCondition([&] { return fs::exists(partial); }));
  WriteFile(target, "theirs\n");
  batch.join();
  EXPECT_EQ(loser.status, 2);
  EXPECT_EQ(loser.err, "gep-lab batch: --out: " + target +
                           " appeared while the results were written and is not replaced; they "
                           "are kept in " +
                           partial + "\n");
  EXPECT_NE(loser.out.find("Runs: 400 (seeds 5 to 404)\n"), std::string::npos);
  EXPECT_EQ(ReadFile(target), "theirs\n");
  const std::string results = ReadFile(partial);
  EXPECT_EQ(LineCount(results), 400U);
  EXPECT_EQ(FirstLines(results, kRuns), wholeFile_);
  const Output published = RunBatch(
      {.runs = "400", .firstSeed = "5", .jobs = "1", .out = target, .force = true, .resume = true});
  EXPECT_EQ(published.status, 0) << published.err;
  EXPECT_EQ(WithoutTiming(published.out), WithoutTiming(loser.out));
  EXPECT_EQ(ReadFile(target), results);
  EXPECT_FALSE(fs::exists(partial));
}

// gep-lab started with `arguments`, its output going to files.
class Tool {
 public:
  Tool(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
    std::vector<std::string> words{std::string(GEP_BINARY_DIR) + "/gep-lab"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A harness may have left the signals ignored, which a child would inherit.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    started_ = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  bool started() const { return started_; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status; -1 when a signal ended it.
  int Wait() const {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
};

// SIGINT and SIGTERM end a batch promptly with every finished run's line in
// the partial file and a message that gives the command to go on; that
// command finishes the file an uninterrupted batch writes. The batch is long
// enough that a signal soon after its start finds it running.
TEST_F(BatchResumeTest, ASignalStopsABatchAndItsMessageSaysHowToGoOn) {
  const std::string target = Path("r.jsonl");
  const std::string partial = target + ".partial";
  const std::vector<std::string> arguments{"batch",  "--runs", "1000",  "--first-seed", "5",
                                           "--jobs", "1",      "--out", target,         "--quiet"};
  ASSERT_EQ(RunBatch({.runs = "1000", .firstSeed = "5", .out = Path("all.jsonl")}).status, 0);
  const std::string all = ReadFile(Path("all.jsonl"));
  struct Case {
    int signal;
    int status;
    const char* name;
    bool resume;  // each signal leaves the same state: one resume shows it is whole
  };
  constexpr Case kCases[] = {{SIGINT, 130, "SIGINT", true}, {SIGTERM, 143, "SIGTERM", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Tool batch(arguments, Path("out"), Path("err"));
    ASSERT_TRUE(batch.started());
    ASSERT_TRUE(AwaitCondition([&] { return fs::exists(partial); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    batch.Signal(c.signal);
    EXPECT_EQ(batch.Wait(), c.status);
    const std::string left = ReadFile(partial);
    const std::size_t lines = LineCount(left);
    EXPECT_LT(lines, 1000U);
    EXPECT_EQ(left, FirstLines(all, lines));
    const std::string resume =
        "gep-lab batch --runs 1000 --first-seed 5 --jobs 1 --out " + target + " --resume";
    EXPECT_EQ(ReadFile(Path("err")), "gep-lab batch: stopped by " + std::string(c.name) +
                                         " after " + std::to_string(lines) +
                                         " of 1000 runs; their results are in " + partial +
                                         "; to go on: " + resume + "\n");
    EXPECT_EQ(ReadFile(Path("out")), "");
    EXPECT_FALSE(fs::exists(target));
    if (!c.resume) {
      fs::remove(partial);
      continue;
    }
    const std::string command =
        std::string(GEP_BINARY_DIR) + "/" + resume + " --quiet >" + Path("out");
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(target), all);
    EXPECT_FALSE(fs::exists(partial));
    fs::remove(target);
  }
}

// A file that stops taking lines is named with its reason, the summary of
// every run is still printed, and the lines written stay for a resume.
TEST_F(BatchResumeTest, AFullFileIsNamedAndTheSummaryStillPrinted) {
  const std::string target = Path("r.jsonl");
  ASSERT_EQ(RunBatch({.runs = "100", .firstSeed = "5", .out = Path("all.jsonl")}).status, 0);
  // The file size limit stands in for a full disk; its signal would end the
  // process instead of failing the write.
  const std::string command = "trap '' XFSZ; ulimit -f 16; exec " + std::string(GEP_BINARY_DIR) +
                              "/gep-lab batch --runs 100 --first-seed 5 --quiet --out " + target +
                              " >" + Path("out") + " 2>" + Path("err");
  const int raw = std::system(("bash -c \"" + command + "\"").c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
  const std::string err = ReadFile(Path("err"));
  EXPECT_EQ(err.rfind("gep-lab batch: --out: " + target +
                          " cannot be written: File too large; "
                          "the runs before it are kept in " +
                          target +
                          ".partial: make room, then "
                          "go on with: gep-lab batch --runs 100 --first-seed 5 --out " +
                          target + " --resume\n",
                      0),
            0U)
      << err;
  EXPECT_NE(ReadFile(Path("out")).find("Runs: 100 (seeds 5 to 104)\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(target));
  const std::string left = ReadFile(target + ".partial");
  EXPECT_GT(left.size(), 0U);
  EXPECT_EQ(left, ReadFile(Path("all.jsonl")).substr(0, left.size()));
}

}  // namespace
}  // namespace gep::lab
