#pragma once

#include <memory>

#include "parallel/workers.hpp"

namespace gep::lab {

// The threads of one run: a task arena of its own, made at the first loop the
// run splits, so that a run that splits none (a small experiment) makes no
// arena and starts no thread.
class WorkerThreads final : public parallel::Workers {
 public:
  // `threadCount` is at least 1.
  explicit WorkerThreads(int threadCount);
  ~WorkerThreads() override;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  int ThreadCount() const override { return threadCount_; }

 private:
  struct Arena;
  void RunRanges(std::size_t count, std::size_t grain, RangeCall call) override;

  int threadCount_;
  std::unique_ptr<Arena> arena_;
};

// The threads that `jobs` asks for: itself, or every core the process may use for 0.
int ResolveThreadCount(int jobs);

// Lets `threadCount` threads run at once in this process while it lives when
// that passes its cores; without it the threading library would give an
// arena of more threads than cores fewer and warn on standard error. It never
// lowers the library's own limit, every core.
class ThreadAllowance {
 public:
  explicit ThreadAllowance(int threadCount);
  ~ThreadAllowance();
  ThreadAllowance(const ThreadAllowance&) = delete;
  ThreadAllowance& operator=(const ThreadAllowance&) = delete;

 private:
  struct Limit;
  std::unique_ptr<Limit> limit_;
};

}  // namespace gep::lab
