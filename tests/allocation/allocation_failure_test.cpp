#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "allocation/failing_heap.hpp"
#include "driver/program.hpp"
#include "genome/buffer.hpp"

namespace gep::driver {
namespace {

namespace fs = std::filesystem;
using failing_heap::Refusal;

// Seed 113 reaches the maximum fitness in generation 2, so a whole run, with
// elitism and every named buffer in it, is short enough to be repeated once for
// every allocation it makes.
constexpr std::uint32_t kSeed = 113;

// An output stream into fixed storage: writing to it needs no memory, so it
// still records what the program says when the heap refuses everything.
class FixedOutput {
 public:
  FixedOutput() : stream_(&buffer_) {}
  std::ostream& stream() { return stream_; }
  std::string text() const { return buffer_.text(); }

 private:
  class Buffer final : public std::streambuf {
   public:
    Buffer() { setp(storage_.data(), storage_.data() + storage_.size()); }
    std::string text() const { return std::string(pbase(), pptr()); }

   private:
    std::array<char, 1 << 16> storage_{};
  };
  Buffer buffer_;
  std::ostream stream_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

struct Outcome {
  int status = -1;
  std::string console;
  std::string errors;
  std::string report;
  std::size_t requests = 0;
};

class AllocationFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() /
            ("gep_allocation_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()) + ".txt");
    fs::remove(path_);
  }
  void TearDown() override { fs::remove(path_); }

  // The whole program, from the prompt on, with the heap refusing as asked.
  Outcome RunProgramWith(Refusal refusal, std::size_t k) {
    fs::remove(path_);
    std::istringstream input(path_.string());
    FixedOutput console;
    FixedOutput errors;
    genome::HeapAllocation heap;
    Outcome outcome;
    failing_heap::Arm(refusal, k);
    outcome.status = RunProgram(input, console.stream(), errors.stream(), kSeed, heap);
    outcome.requests = failing_heap::Disarm();
    outcome.console = console.text();
    outcome.errors = errors.text();
    outcome.report = ReadFile(path_);
    return outcome;
  }

  // Runs with the K-th request refused for every K up to the last request of a
  // normal run, and checks each ending against the normal run.
  // Collects in `named` the buffers that the memory messages named.
  void ExpectEveryFailureEndsCleanly(Refusal refusal, std::set<std::string>& named) {
    const Outcome normal = RunProgramWith(Refusal::kNone, 0);
    ASSERT_EQ(normal.status, 0);
    ASSERT_GT(normal.requests, 0U);
    ASSERT_EQ(normal.errors, "");
    for (std::size_t k = 1; k <= normal.requests; ++k) {
      SCOPED_TRACE(testing::Message() << "request " << k << " of " << normal.requests);
      const Outcome failed = RunProgramWith(refusal, k);
      EXPECT_EQ(failed.status, 1);
      // The report holds whole lines of the normal report, up to where the run stopped.
      EXPECT_EQ(normal.report.compare(0, failed.report.size(), failed.report), 0);
      EXPECT_TRUE(failed.report.empty() || failed.report.back() == '\n');
      // The console is the normal console cut short, then the named memory
      // message; or it is only cut short, and the error stream says why.
      std::string_view console = failed.console;
      if (failed.errors.empty()) {
        constexpr std::string_view kPrefix = "Error! No memory for ";
        const std::size_t message = console.rfind(kPrefix);
        EXPECT_NE(message, std::string_view::npos) << failed.console;
        EXPECT_TRUE(console.ends_with("!!")) << failed.console;
        if (message == std::string_view::npos || !console.ends_with("!!")) return;
        const std::size_t nameStart = message + kPrefix.size();
        named.emplace(console.substr(nameStart, console.size() - 2 - nameStart));
        console = console.substr(0, message);
      } else {
        EXPECT_EQ(failed.errors, "gep: out of memory\n");
      }
      EXPECT_EQ(normal.console.compare(0, console.size(), console), 0) << failed.console;
      if (HasFailure()) return;
    }
    // Past the last request nothing is refused: the run is the normal one.
    const Outcome past = RunProgramWith(refusal, normal.requests + 1);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.report, normal.report);
  }

  fs::path path_;
};

// The named buffers that take storage from the heap. The other five work
// copies reuse what an earlier buffer of the same size released in the same
// generation, so no heap failure can reach them; the allocation policy still
// refuses each of them with its own message (the run tests).
const std::set<std::string> kBuffersFromTheHeap = {
    "pCromossomaNumerico",  "pCromossomaSimbolico",   "pArrayMelhorFitness",
    "pArrayAverageFitness", "pArrayMelhorPrograma",   "pParseTree",
    "pParseTreeNumerica",   "pResultadosModelo",      "pResultadosSimbolicos",
    "pArrayFitnesses",      "pResultadosMultigene",   "pViability",
    "pFatiaRoleta",         "pArrayResultadosRoleta", "pIndicesCromSort",
    "pCromossomaSorteado",  "pCromossomaPosTransp"};

// Every named buffer that reaches the heap is refused at its first creation by
// some K, and says so.
TEST_F(AllocationFailureTest, EachSingleFailedRequestEndsTheRunWithStatusOne) {
  std::set<std::string> named;
  ExpectEveryFailureEndsCleanly(Refusal::kOnlyTheKth, named);
  EXPECT_EQ(named, kBuffersFromTheHeap);
}

// A heap that refuses everything from some point on still lets a named buffer
// give its own message.
TEST_F(AllocationFailureTest, AHeapThatRunsOutEndsTheRunWithStatusOne) {
  std::set<std::string> named;
  ExpectEveryFailureEndsCleanly(Refusal::kFromTheKth, named);
  EXPECT_EQ(named, kBuffersFromTheHeap);
}

}  // namespace
}  // namespace gep::driver
