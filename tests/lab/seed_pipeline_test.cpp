#include "lab/seed_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "experiment/experiment.hpp"
#include "study/result.hpp"

namespace gep::lab {
namespace {

// A stop flag set while a range runs ends it: the results taken are the
// first seeds in order, none after, and the failure says it stopped.
TEST(SeedPipelineTest, AStopFlagEndsTheRangeAfterAnOrderedPrefix) {
  const experiment::Experiment experiment;
  std::atomic<bool> stop = false;
  std::vector<std::uint32_t> taken;
  const auto failure =
      RunSeeds({10, 200}, 2, {experiment, false, &stop}, [&](const study::RunResult& result) {
        taken.push_back(result.seed);
        if (taken.size() == 3) stop = true;
      });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->cause, SeedFailure::Cause::kStopped);
  ASSERT_GE(taken.size(), 3U);
  EXPECT_LT(taken.size(), 200U);
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], 10 + i);

  // Set before the first seed: nothing runs.
  taken.clear();
  const auto stopped =
      RunSeeds({1, 5}, 1, {experiment, false, &stop},
               [&](const study::RunResult& result) { taken.push_back(result.seed); });
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->cause, SeedFailure::Cause::kStopped);
  EXPECT_TRUE(taken.empty());
}

}  // namespace
}  // namespace gep::lab
