#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "lab/study_commands.hpp"

namespace {

constexpr int kRunsPerBatch = 2000;

// Whole batches through the command, summary included and no result file,
// on 1 or 2 worker threads; the rate is in runs per second.
void BM_Batch(benchmark::State& state) {
  gep::lab::BatchOptions options;
  options.runs = std::to_string(kRunsPerBatch);
  options.jobs = std::to_string(state.range(0));
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = gep::lab::Batch(options, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * kRunsPerBatch);
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with every result formatted into a JSON line, as --out writes them.
void BM_BatchWithResultFile(benchmark::State& state) {
  gep::lab::BatchOptions options;
  options.runs = std::to_string(kRunsPerBatch);
  options.jobs = std::to_string(state.range(0));
  const auto path = std::filesystem::temp_directory_path() / "gep_batch_bench.jsonl";
  options.out = path.string();
  options.force = true;
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = gep::lab::Batch(options, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRunsPerBatch);
}
BENCHMARK(BM_BatchWithResultFile)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
