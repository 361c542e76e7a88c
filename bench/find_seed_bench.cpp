#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "report/reader.hpp"
#include "run/start.hpp"
#include "study/seed_search.hpp"

namespace {

constexpr std::uint32_t kSeed = 1797000000;
constexpr std::uint32_t kTwoDays = 2 * 24 * 60 * 60;

std::vector<gep::report::ReportRun> ReportOfSeed() {
  std::ostringstream report;
  gep::run::Replay(kSeed, gep::experiment::Experiment{}, report);
  return *gep::report::ParseReport(report.str());
}

// The search over a two-day window either way (345,600 candidates) when the
// centre is `offset` seconds after the seed.
void SearchTwoDays(benchmark::State& state, std::uint32_t offset) {
  const std::vector<gep::report::ReportRun> runs = ReportOfSeed();
  const gep::study::SeedWindow window{kSeed + offset, kTwoDays};
  for (auto _ : state) {
    const auto found = gep::study::FindSeeds(runs, window);
    benchmark::DoNotOptimize(found);
  }
}

// The file was written a minute after the run started: the usual case.
void BM_FindSeedNearCentre(benchmark::State& state) { SearchTwoDays(state, 60); }
BENCHMARK(BM_FindSeedNearCentre)->Unit(benchmark::kMillisecond);

// The seed is the last candidate of the first pass.
void BM_FindSeedAtWindowEdge(benchmark::State& state) { SearchTwoDays(state, kTwoDays); }
BENCHMARK(BM_FindSeedAtWindowEdge)->Unit(benchmark::kMillisecond);

// No seed in the window: both passes over every candidate.
void BM_FindSeedNotInWindow(benchmark::State& state) { SearchTwoDays(state, 10 * kTwoDays); }
BENCHMARK(BM_FindSeedNotInWindow)->Unit(benchmark::kMillisecond);

}  // namespace
