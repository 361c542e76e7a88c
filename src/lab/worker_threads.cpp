/*
 * Backs a run's parallel loops with oneTBB. WorkerThreads runs a loop inline when one thread or
 * one grain is enough. Otherwise it splits the loop in a task arena made at the first such loop.
 * ThreadAllowance raises the process-wide parallelism limit through a global_control while it
 * lives.
 */
#include "lab/worker_threads.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cassert>

namespace gep::lab {

struct WorkerThreads::Arena {
  explicit Arena(int threadCount) : arena(threadCount) {}
  tbb::task_arena arena;
};

WorkerThreads::WorkerThreads(int threadCount) : threadCount_(threadCount) {
  assert(threadCount >= 1);
}

WorkerThreads::~WorkerThreads() = default;

void WorkerThreads::RunRanges(std::size_t count, std::size_t grain, RangeCall call) {
  // Example: count 100 with grain 128 becomes one call(0, 100, 0) on the calling thread; count 0
  // makes no call.
  if (threadCount_ == 1 || count <= grain) {
    if (count > 0) call(0, count, 0);
    return;
  }
  if (!arena_) arena_ = std::make_unique<Arena>(threadCount_);
  arena_->arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, grain),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        // The arena slot index, from 0 to threadCount - 1, lets the call keep
                        // per-worker state without locks.
                        const int worker = tbb::this_task_arena::current_thread_index();
                        assert(worker >= 0 && worker < threadCount_);
                        call(range.begin(), range.end(), worker);
                      });
  });
}

struct ThreadAllowance::Limit {
  explicit Limit(int threadCount)
      : control(tbb::global_control::max_allowed_parallelism,
                static_cast<std::size_t>(threadCount)) {}
  tbb::global_control control;
};

ThreadAllowance::ThreadAllowance(int threadCount) {
  // Only a count above the library's default concurrency installs the control.
  if (threadCount > ResolveThreadCount(0)) limit_ = std::make_unique<Limit>(threadCount);
}

ThreadAllowance::~ThreadAllowance() = default;

int ResolveThreadCount(int jobs) {
  return jobs > 0 ? jobs : tbb::this_task_arena::max_concurrency();
}

}  // namespace gep::lab
