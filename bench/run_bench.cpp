#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "run/start.hpp"

namespace {

// Accepts and forgets every byte, so the report is formatted but not stored.
class DiscardingBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type character) override { return character; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Seed 117 runs all 50 generations without reaching the maximum fitness.
constexpr std::uint32_t kFullLengthSeed = 117;

void RunOnce(std::ostream& report) {
  const auto summary = gep::run::Replay(kFullLengthSeed, gep::experiment::Experiment{}, report);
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

// Where the file benchmarks write: a file of their own in the temporary folder.
std::string ScratchFile() { return std::string(P_tmpdir) + "/gep_bench_report.txt"; }

// The search with its real report: every line formatted, written to a file and
// flushed, as the program writes it.
void BM_RunWithFileReport(benchmark::State& state) {
  const std::string name = ScratchFile();
  for (auto _ : state) {
    // Without a buffer, as the program opens its report.
    std::ofstream report;
    report.rdbuf()->pubsetbuf(nullptr, 0);
    report.open(name, std::ios::trunc);
    RunOnce(report);
  }
  std::remove(name.c_str());
}
BENCHMARK(BM_RunWithFileReport)->Unit(benchmark::kMicrosecond);

// The floor under the one above: the same lines (the seed-117 report) written
// to the same file and flushed one by one, with nothing computed or formatted.
void BM_WriteReportLinesOnly(benchmark::State& state) {
  std::ifstream fixture(GEP_FIXTURE_DIR "/seed_117_report.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(fixture, line);) lines.push_back(line + '\n');
  const std::string name = ScratchFile();
  for (auto _ : state) {
    std::ofstream report(name, std::ios::trunc);
    for (const std::string& line : lines) {
      report.write(line.data(), static_cast<std::streamsize>(line.size()));
      report.flush();
    }
  }
  std::remove(name.c_str());
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_WriteReportLinesOnly)->Unit(benchmark::kMicrosecond);

// Ten generations of 50 chromosomes of two genes on twenty cases of two
// columns, height = speed*time - 4.905*time^2: without constants (0), with five
// constants a gene (1), and with the five fittest tuned every generation (2).
// Precision 0 keeps every run to its tenth generation.
gep::experiment::Experiment ThrownBody(int variant) {
  gep::experiment::Experiment experiment;
  experiment.populationSize = 50;
  experiment.generations = 10;
  experiment.headLength = 7;
  experiment.genes = 2;
  experiment.precision = 0.0;
  experiment.roulettePoints = 500;
  experiment.constants = variant == 0 ? 0 : 5;
  experiment.constantOptimization = variant == 2 ? "levenberg-marquardt" : "none";
  experiment.optimizedPerGeneration = 5;
  gep::genome::CaseTable& cases = experiment.cases;
  cases = {.terminals = "ab", .names = {"speed", "time"}, .inputs = {}, .targets = {}};
  constexpr int kCases = 20;
  cases.inputs.resize(2 * kCases);
  for (int k = 0; k < kCases; ++k) {
    const double speed = 1.0 + k;
    const double time = 0.2 + 0.15 * k;
    cases.inputs[static_cast<std::size_t>(k)] = speed;
    cases.inputs[static_cast<std::size_t>(kCases + k)] = time;
    cases.targets.push_back(speed * time - 4.905 * time * time);
  }
  return experiment;
}

void BM_TenGenerationsWithConstants(benchmark::State& state) {
  const gep::experiment::Experiment experiment = ThrownBody(static_cast<int>(state.range(0)));
  std::uint32_t seed = 1;
  for (auto _ : state) {
    const auto summary = gep::run::RunQuietly(seed++ % 8 + 1, experiment);
    benchmark::DoNotOptimize(summary.bestFitness);
  }
}
BENCHMARK(BM_TenGenerationsWithConstants)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
