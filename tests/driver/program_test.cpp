// Starts the built program as a user would: arguments, standard input and a
// console that may go away.
#include "driver/program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "genome/buffer.hpp"
#include "support/report_files.hpp"

extern char** environ;

namespace gep::driver {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  std::uint32_t firstSecond = 0;  // the clock seeds the run could have read
  std::uint32_t lastSecond = 0;
};

enum class ConsoleReader { kReadsEverything, kLeavesAfterThePrompt };

void WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) return;  // the program stopped reading
    written += static_cast<std::size_t>(count);
  }
}

// Reads both pipes to their end, whichever the program fills first.
void ReadUntilClosed(int outFd, int errFd, ProcessResult& result) {
  std::array<pollfd, 2> fds = {pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> targets = {&result.out, &result.err};
  int open = (outFd >= 0 ? 1 : 0) + 1;
  std::array<char, 4096> chunk{};
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = ::read(fds[i].fd, chunk.data(), chunk.size());
      if (count <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      targets[i]->append(chunk.data(), static_cast<std::size_t>(count));
    }
  }
}

ProcessResult StartGep(const std::vector<std::string>& arguments, const std::string& input,
                       ConsoleReader reader = ConsoleReader::kReadsEverything) {
  // Writing the input to a program that does not read it must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string program = std::string(GEP_BINARY_DIR) + "/gep";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::array<int, 2> in{};
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  EXPECT_EQ(::pipe2(in.data(), O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out.data(), O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The program gets the default SIGPIPE action, as from a shell, whatever
  // this test process does with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  ProcessResult result;
  result.firstSecond = static_cast<std::uint32_t>(std::time(nullptr));
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  EXPECT_EQ(spawned, 0) << program;
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }

  int outFd = out[0];
  if (reader == ConsoleReader::kLeavesAfterThePrompt) {
    const std::string prompt = "Enter file name: ";
    std::array<char, 64> chunk{};
    while (result.out.size() < prompt.size()) {
      const ssize_t count = ::read(outFd, chunk.data(), prompt.size() - result.out.size());
      if (count <= 0) break;
      result.out.append(chunk.data(), static_cast<std::size_t>(count));
    }
    ::close(outFd);
    outFd = -1;
  }
  WriteAll(in[1], input);
  ::close(in[1]);
  ReadUntilClosed(outFd, err[0], result);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.lastSecond = static_cast<std::uint32_t>(std::time(nullptr));
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

struct InProcessResult {
  int status = -1;
  std::string console;
  std::string errors;
};

InProcessResult RunInProcess(const std::string& input, std::uint32_t seed) {
  std::istringstream in(input);
  std::ostringstream console;
  std::ostringstream errors;
  genome::HeapAllocation heap;
  const int status = RunProgram(in, console, errors, seed, heap);
  return {status, console.str(), errors.str()};
}

// The console that the library gives for `input` with the seed the program
// read from the clock; the program's start and end may fall in two seconds.
std::string ConsoleOfTheSameSecond(const ProcessResult& result, const std::string& input) {
  std::string first;
  for (std::uint32_t seed = result.firstSecond; seed <= result.lastSecond; ++seed) {
    const InProcessResult expected = RunInProcess(input, seed);
    if (expected.console == result.out) return expected.console;
    if (first.empty()) first = expected.console;
  }
  return first;
}

std::string Usage() {
  std::ostringstream usage;
  WriteUsage(usage);
  return usage.str();
}

class ProgramProcessTest : public test_support::ScratchDirectoryTest {};

TEST_F(ProgramProcessTest, HelpAndVersionPrintTheUsageAndRunNothing) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    const ProcessResult result = StartGep({argument}, Path("run.txt") + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Usage());
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(directory_));
  }
  // The usage says where the name comes from, what the statuses mean and where
  // the study tool is.
  for (const char* piece :
       {"standard input", "Exit status: 0", "1 when memory ran out", "gep-lab"}) {
    EXPECT_NE(Usage().find(piece), std::string::npos) << piece;
  }
}

TEST_F(ProgramProcessTest, AnyOtherArgumentIsRefusedWithTheUsageOnStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
  };
  const Case kCases[] = {{{"anything"}, "anything"},
                         {{"-h"}, "-h"},
                         {{"--help", "--version"}, "--help"},
                         {{"run\x1b[2J.txt"}, "run\\x1b[2J.txt"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.named);
    const ProcessResult result = StartGep(c.arguments, Path("run.txt") + "\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "gep: unexpected argument " + c.named + "\n\n" + Usage());
    EXPECT_TRUE(fs::is_empty(directory_));
  }
}

// Names that cannot be opened cost only the report; control bytes in them
// reach the console escaped.
TEST_F(ProgramProcessTest, NameThatCannotBeOpenedIsShownSafelyAndTheRunCompletes) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  const std::string longName = Path(std::string(10000, 'n'));
  const Case kCases[] = {
      {"NUL byte", Path(std::string("ab\0cd.txt", 9)), Path("ab\\x00cd.txt")},
      {"escape byte", Path("no/such/\x1b[2J\x7f.txt"), Path("no/such/\\x1b[2J\\x7f.txt")},
      {"directory", directory_.string(), directory_.string()},
      {"10,000 characters", longName, longName},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = StartGep({}, c.name + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string unable = "Unable to open " + c.shown + " for appending.\n";
    EXPECT_EQ(result.out.rfind("Enter file name: " + unable + unable, 0), 0U)
        << result.out.substr(0, 200);
    EXPECT_EQ(result.out, ConsoleOfTheSameSecond(result, c.name + "\n"));
    EXPECT_TRUE(fs::is_empty(directory_));
  }
}

// A name with an escape byte that can be opened names the file byte for byte.
TEST_F(ProgramProcessTest, PrintableOrNotANameThatOpensIsUsedAsItStands) {
  const std::string name = Path("\x1b[1mreport.txt");
  const ProcessResult result = StartGep({}, name + "\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("Unable"), std::string::npos);
  EXPECT_TRUE(fs::exists(name));
  // The program's start and end may fall in two seconds: one of them made both
  // the console and the report.
  bool matched = false;
  for (std::uint32_t seed = result.firstSecond; seed <= result.lastSecond && !matched; ++seed) {
    const std::string expectedName = Path("expected_" + std::to_string(seed) + ".txt");
    const InProcessResult expected = RunInProcess(expectedName + "\n", seed);
    matched = expected.console == result.out && ReadFile(expectedName) == ReadFile(name);
  }
  EXPECT_TRUE(matched) << result.out.substr(0, 200);
}

TEST_F(ProgramProcessTest, AConsoleWhoseReaderHasGoneDoesNotStopTheReport) {
  const std::string name = Path("run.txt");
  const ProcessResult result = StartGep({}, name + "\n", ConsoleReader::kLeavesAfterThePrompt);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Enter file name: ");
  EXPECT_EQ(result.err, "");
  // The report is the one a run of the same second writes, to its last line.
  const std::string report = ReadFile(name);
  bool matched = false;
  for (std::uint32_t seed = result.firstSecond; seed <= result.lastSecond && !matched; ++seed) {
    const std::string expectedName = Path("expected_" + std::to_string(seed) + ".txt");
    RunInProcess(expectedName + "\n", seed);
    matched = ReadFile(expectedName) == report;
  }
  EXPECT_TRUE(matched) << report.substr(report.size() > 300 ? report.size() - 300 : 0);
  EXPECT_TRUE(report.find("Best of run: \n") != std::string::npos ||
              report.find("Popula\xE7\xE3o exclu\xED") != std::string::npos);
}

TEST_F(ProgramProcessTest, AReportThatStopsTakingLinesEndsWithStatusTwo) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const ProcessResult result = StartGep({}, "/dev/full\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("Enter file name: Unable to write to /dev/full.\nGen. N: 0\n", 0), 0U);
  EXPECT_EQ(result.out, ConsoleOfTheSameSecond(result, "/dev/full\n"));
}

// With a heap that refuses the process's very first allocation, the runtime
// could not keep memory aside for exceptions: the program still says it ran
// out of memory, with status 1, instead of aborting.
TEST_F(ProgramProcessTest, AHeapThatFailsFromTheStartEndsWithTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtime keeps the heap to itself";
#else
  const auto out = directory_ / "stdout";
  const auto errors = directory_ / "stderr";
  const std::string command = std::string("echo '") + (directory_ / "r.txt").string() +
                              "' | LD_PRELOAD='" + GEP_NO_HEAP_LIBRARY + "' '" + GEP_BINARY_DIR +
                              "/gep' >'" + out.string() + "' 2>'" + errors.string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(test_support::ReadFile(out), "Enter file name: ");
  EXPECT_EQ(test_support::ReadFile(errors), "gep: out of memory\n");
  EXPECT_FALSE(fs::exists(directory_ / "r.txt"));
#endif
}

}  // namespace
}  // namespace gep::driver
