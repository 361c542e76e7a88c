#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "driver/run.hpp"

namespace {

class SilentReopener final : public gep::genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

// Accepts and forgets every byte, so the report is formatted but not stored.
class DiscardingBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type character) override { return character; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Seed 117 runs all 50 generations without reaching the maximum fitness.
constexpr std::uint32_t kFullLengthSeed = 117;

void RunOnce(std::ostream& report) {
  std::ostream console(nullptr);
  gep::driver::ReportWriter writer(report, console, "bench");
  SilentReopener reopener;
  gep::genome::HeapAllocation heap;
  const auto summary = gep::driver::RunToCompletion(
      kFullLengthSeed, gep::driver::RunContext{console, writer, reopener, heap});
  benchmark::DoNotOptimize(summary.bestFitness);
}

// The search alone: a report stream that is failed from the start is never
// formatted.
void BM_RunWithoutReport(benchmark::State& state) {
  std::ostream report(nullptr);
  for (auto _ : state) RunOnce(report);
}
BENCHMARK(BM_RunWithoutReport)->Unit(benchmark::kMicrosecond);

// The search with every report line formatted and handed to a stream.
void BM_RunWithFormattedReport(benchmark::State& state) {
  DiscardingBuffer discard;
  std::ostream report(&discard);
  for (auto _ : state) RunOnce(report);
}
BENCHMARK(BM_RunWithFormattedReport)->Unit(benchmark::kMicrosecond);

}  // namespace
