#include "lab/seed_pipeline.hpp"

#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <cassert>
#include <mutex>
#include <new>
#include <vector>

#include "genome/buffer.hpp"
#include "lab/worker_threads.hpp"
#include "run/start.hpp"

namespace gep::lab {

namespace {

// Runs in flight per worker: enough to keep every worker busy while the
// output stage waits for the next seed in order.
constexpr std::size_t kTokensPerWorker = 16;

bool StopRequested(const SeedRun& seedRun) {
  return seedRun.stop != nullptr && seedRun.stop->load(std::memory_order_relaxed);
}

// Runs a range of seeds on worker threads and hands the results over in seed
// order. TBB moves items and serial stages from thread to thread inside its
// own library, where the thread sanitizer cannot see the ordering; so results
// travel through slots under a lock and each serial stage holds a lock of its
// own, which makes every hand-over visible to it. A lock is held only for a
// move or a counter step, a tiny part of a run.
class SeedPipeline {
 public:
  SeedPipeline(const SeedRange& seeds, const SeedRun& seedRun, std::size_t tokens)
      : next_(seeds.first), end_(seeds.first + seeds.count), seedRun_(seedRun), slots_(tokens) {}

  std::optional<SeedFailure> Run(const ResultTaker& take) {
    // Seeds enter in order, runs go in parallel, results leave in seed
    // order: the file and the summary are the same for any number of workers.
    tbb::parallel_pipeline(slots_.size(),
                           tbb::make_filter<void, std::uint32_t>(
                               tbb::filter_mode::serial_in_order,
                               [this](tbb::flow_control& control) { return NextSeed(control); }) &
                               tbb::make_filter<std::uint32_t, std::uint32_t>(
                                   tbb::filter_mode::parallel,
                                   [this](std::uint32_t seed) { return RunAndDeposit(seed); }) &
                               tbb::make_filter<std::uint32_t, void>(
                                   tbb::filter_mode::serial_in_order,
                                   [this, &take](std::uint32_t seed) { Withdraw(seed, take); }));
    // The locks order whatever the caller reads next after the last stages.
    const std::lock_guard inputLock(inputMutex_);
    const std::lock_guard outputLock(outputMutex_);
    // Seeds left unstarted: the stop flag ended the input.
    if (!failure_ && next_ != end_) failure_ = SeedFailure{SeedFailure::Cause::kStopped, ""};
    return failure_;
  }

 private:
  std::uint32_t NextSeed(tbb::flow_control& control) {
    const std::lock_guard lock(inputMutex_);
    if (next_ == end_ || failed_ || StopRequested(seedRun_)) {
      control.stop();
      return 0;
    }
    return static_cast<std::uint32_t>(next_++);
  }

  // At most slots_.size() seeds are in flight and they leave in order, so
  // consecutive seeds never meet in one slot.
  std::optional<SeedOutcome>& Slot(std::uint32_t seed) { return slots_[seed % slots_.size()]; }

  std::uint32_t RunAndDeposit(std::uint32_t seed) {
    SeedOutcome outcome = RunSeedQuietly(seed, seedRun_);
    const std::lock_guard lock(slotsMutex_);
    assert(!Slot(seed).has_value());
    Slot(seed) = std::move(outcome);
    return seed;
  }

  void Withdraw(std::uint32_t seed, const ResultTaker& take) {
    std::optional<SeedOutcome> outcome;
    {
      const std::lock_guard lock(slotsMutex_);
      assert(Slot(seed).has_value());
      outcome.swap(Slot(seed));
    }
    const std::lock_guard lock(outputMutex_);
    if (failure_) return;
    if (outcome->failure) {
      failure_ = std::move(outcome->failure);
      failed_ = true;
      return;
    }
    take(outcome->result);
  }

  std::uint64_t next_;
  const std::uint64_t end_;
  const SeedRun seedRun_;
  std::vector<std::optional<SeedOutcome>> slots_;
  std::atomic<bool> failed_ = false;  // set by the output stage, read by the input stage
  std::optional<SeedFailure> failure_;
  std::mutex inputMutex_;
  std::mutex slotsMutex_;
  std::mutex outputMutex_;
};

}  // namespace

SeedOutcome RunSeedQuietly(std::uint32_t seed, const SeedRun& seedRun) {
  study::RunResult unfinished;
  unfinished.seed = seed;
  if (StopRequested(seedRun)) return {unfinished, SeedFailure{SeedFailure::Cause::kStopped, ""}};
  try {
    std::optional<WorkerThreads> workers;
    if (seedRun.threadsPerRun > 1) workers.emplace(seedRun.threadsPerRun);
    const run::RunSummary summary =
        run::RunQuietly(seed, seedRun.experiment, seedRun.stop, workers ? &*workers : nullptr);
    if (summary.ending == run::Ending::kStopped) {
      return {unfinished, SeedFailure{SeedFailure::Cause::kStopped, ""}};
    }
    if (summary.ending == run::Ending::kNothingScores) {
      return {unfinished,
              SeedFailure{SeedFailure::Cause::kNothingScores, run::NothingScoresMessage(seed)}};
    }
    study::RunResult result =
        study::MakeRunResult(seed, summary, seedRun.withFormula, seedRun.experiment.cases.Names());
    study::AddFigures(result, seedRun.experiment);
    return {std::move(result), std::nullopt};
  } catch (const genome::OutOfMemory& failure) {
    return {unfinished, SeedFailure{SeedFailure::Cause::kOutOfMemory,
                                    fmt::format("seed {}: Error! No memory for {}!!", seed,
                                                failure.bufferName())}};
  } catch (const std::bad_alloc&) {
    return {unfinished, SeedFailure{SeedFailure::Cause::kOutOfMemory,
                                    fmt::format("out of memory: the run of seed {}", seed)}};
  }
}

std::optional<SeedFailure> RunSeeds(const SeedRange& seeds, int jobs, const SeedRun& seedRun,
                                    const ResultTaker& take) {
  // Past --quiet, the library would warn of more threads than cores.
  const ThreadAllowance allowance(ResolveThreadCount(jobs) * seedRun.threadsPerRun);
  tbb::task_arena arena(jobs > 0 ? jobs : tbb::task_arena::automatic);
  SeedPipeline pipeline(seeds, seedRun,
                        kTokensPerWorker * static_cast<std::size_t>(arena.max_concurrency()));
  std::optional<SeedFailure> failure;
  arena.execute([&] { failure = pipeline.Run(take); });
  return failure;
}

}  // namespace gep::lab
