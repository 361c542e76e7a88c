// A run split over threads against the same run on one: results never depend
// on the number of threads, the cache, or where the split starts.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "lab/worker_threads.hpp"
#include "parallel/workers.hpp"
#include "run/run.hpp"
#include "run/start.hpp"
#include "support/report_files.hpp"
#include "support/two_thousand_cases.hpp"

namespace gep::run {
namespace {

using test_support::Fixture;

// Counts the loops a run splits; each goes to real threads.
class CountingWorkers final : public parallel::Workers {
 public:
  explicit CountingWorkers(int threadCount) : threads_(threadCount) {}
  int ThreadCount() const override { return threads_.ThreadCount(); }
  int loops = 0;

 private:
  void RunRanges(std::size_t count, std::size_t grain, RangeCall call) override {
    ++loops;
    threads_.ForEachRange(count, grain, call);
  }
  lab::WorkerThreads threads_;
};

// Takes the ranges of a loop from the last to the first, on the calling thread,
// naming a different worker for each: an order no serial loop has, the same
// every time, whatever the machine's cores.
class ReversedWorkers final : public parallel::Workers {
 public:
  int ThreadCount() const override { return 3; }

 private:
  void RunRanges(std::size_t count, std::size_t grain, RangeCall call) override {
    const std::size_t ranges = (count + grain - 1) / grain;
    for (std::size_t range = ranges; range-- > 0;) {
      call(range * grain, std::min(count, (range + 1) * grain), static_cast<int>(range % 3));
    }
  }
};

struct Outcome {
  std::string report;
  RunSummary summary;
};

Outcome ReplayWith(std::uint32_t seed, const experiment::Experiment& experiment,
                   parallel::Workers* workers, std::size_t leastSplitWork = kLeastSplitWork) {
  std::ostringstream report;
  RunSummary summary =
      Replay(seed, experiment, report, {.workers = workers, .leastSplitWork = leastSplitWork});
  return {report.str(), std::move(summary)};
}

void ExpectSameRun(const Outcome& actual, const Outcome& expected) {
  EXPECT_EQ(actual.report, expected.report);
  EXPECT_EQ(actual.summary.ending, expected.summary.ending);
  EXPECT_EQ(actual.summary.bestChromosome, expected.summary.bestChromosome);
  EXPECT_EQ(actual.summary.bestConstants, expected.summary.bestConstants);
  EXPECT_EQ(actual.summary.bestFitnessByGeneration, expected.summary.bestFitnessByGeneration);
  EXPECT_EQ(actual.summary.averageFitnessByGeneration, expected.summary.averageFitnessByGeneration);
}

// TwoThousandCases (four blocks of 512 rows, the last in part, and a zero
// divisor at the last case) with a population of 60, constants and division:
// a block is 60 x 3 x 512 gene values, past kLeastSplitWork.
experiment::Experiment SplitExperiment() {
  experiment::Experiment experiment = test_support::TwoThousandCases();
  experiment.populationSize = 60;
  experiment.generations = 6;
  experiment.functions = "+-*/";
  experiment.constants = 2;
  return experiment;
}

// 1, 2, 3 and 8 threads, and a split in reverse order, against one thread:
// with the cache, without it, and with one too small for a block's genes (so
// that genes of one block meet in a slot), by the absolute measure and by
// RMSE.
TEST(RunThreadsTest, ResultsDoNotDependOnTheThreads) {
  experiment::Experiment experiment = SplitExperiment();
  struct Setting {
    const char* fitness;
    int cacheMib;
  };
  constexpr Setting kSettings[] = {{"absolute", 256}, {"absolute", 0}, {"rmse", 1}};
  for (const Setting& setting : kSettings) {
    experiment.fitness = setting.fitness;
    experiment.cacheMib = setting.cacheMib;
    for (const std::uint32_t seed : {1U, 117U}) {
      const Outcome expected = ReplayWith(seed, experiment, nullptr);
      ASSERT_GT(expected.summary.generationsListed, 1);
      for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << setting.fitness << ", cache of " << setting.cacheMib
                                        << " MiB, seed " << seed << ", " << threads << " threads");
        CountingWorkers workers(threads);
        ExpectSameRun(ReplayWith(seed, experiment, &workers), expected);
        // Every block of every generation is split, on more than one thread.
        EXPECT_EQ(workers.loops > 0, threads > 1);
      }
      SCOPED_TRACE(testing::Message() << setting.fitness << ", seed " << seed << ", reversed");
      ReversedWorkers reversed;
      ExpectSameRun(ReplayWith(seed, experiment, &reversed), expected);
    }
  }
}

// A run splits from the work of a block that reaches the limit, and not below
// it, with the same results; so does the tuning of constants, from its own
// work (tuned chromosomes x genes x cases).
TEST(RunThreadsTest, SplitsFromTheLimitWithTheSameResults) {
  const experiment::Experiment experiment = SplitExperiment();
  const std::size_t blockWork = 60 * 3 * 512;
  const Outcome expected = ReplayWith(1, experiment, nullptr);
  for (const std::size_t limit : {blockWork, blockWork + 1}) {
    SCOPED_TRACE(limit);
    CountingWorkers workers(2);
    ExpectSameRun(ReplayWith(1, experiment, &workers, limit), expected);
    EXPECT_EQ(workers.loops > 0, limit <= blockWork);
  }
  experiment::Experiment tuned;
  tuned.generations = 10;
  tuned.genes = 2;
  tuned.constants = 3;
  tuned.constantOptimization = "levenberg-marquardt";
  tuned.optimizedPerGeneration = 4;
  for (const std::uint32_t seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    const Outcome serial = ReplayWith(seed, tuned, nullptr);
    CountingWorkers workers(3);
    ExpectSameRun(ReplayWith(seed, tuned, &workers, 1), serial);
    EXPECT_GT(workers.loops, 0);
    ReversedWorkers reversed;
    ExpectSameRun(ReplayWith(seed, tuned, &reversed, 1), serial);
  }
}

// The program's own experiment is far below the limit: with threads at hand
// it splits nothing and writes its fixtures.
TEST(RunThreadsTest, TheProgramsOwnRunSplitsNothing) {
  for (const std::uint32_t seed : {1U, 117U}) {
    CountingWorkers workers(2);
    EXPECT_EQ(ReplayWith(seed, experiment::Experiment{}, &workers).report,
              Fixture(seed == 1 ? "seed_1_report.txt" : "seed_117_report.txt"));
    EXPECT_EQ(workers.loops, 0);
  }
}

}  // namespace
}  // namespace gep::run
