#include "genome/buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/allocation.hpp"

namespace gep::genome {
namespace {

// Storage released by one buffer serves the next creation of the same size,
// whatever its element type; a different size gets storage of its own.
TEST(RecyclingAllocationTest, ReusesReleasedStorageOfTheSameSize) {
  HeapAllocation heap;
  RecyclingAllocation recycling(heap);
  const void* first = nullptr;
  {
    auto values = CreateBuffer<double>(recycling, 900, "pResultadosModelo");
    first = values.data();
  }
  auto again = CreateBuffer<std::int64_t>(recycling, 900, "pResultadosModelo");
  EXPECT_EQ(static_cast<const void*>(again.data()), first);
  auto other = CreateBuffer<double>(recycling, 300, "pResultadosMultigene");
  EXPECT_NE(static_cast<const void*>(other.data()), first);
  EXPECT_EQ(other.size(), 300U);
  // Both buffers are alive at once: the one kept block went to the first.
  auto third = CreateBuffer<double>(recycling, 900, "pResultadosModelo");
  EXPECT_NE(static_cast<const void*>(third.data()), first);
}

// The decider hears of every creation in order, kept storage or not (the
// named-buffer table of tests/driver/out_of_memory_test.cpp makes the third
// creation fail through the run's recycling).
TEST(RecyclingAllocationTest, AsksTheDeciderAtEveryCreation) {
  test_support::RecordingAllocation recording;
  RecyclingAllocation recycling(recording);
  for (int generation = 0; generation < 3; ++generation) {
    auto values = CreateBuffer<double>(recycling, 4410, "pParseTreeNumerica");
    auto marks = CreateBuffer<char>(recycling, 30, "pResultadosSimbolicos");
  }
  EXPECT_EQ(recording.names,
            (std::vector<std::string>{"pParseTreeNumerica", "pResultadosSimbolicos",
                                      "pParseTreeNumerica", "pResultadosSimbolicos",
                                      "pParseTreeNumerica", "pResultadosSimbolicos"}));
}

// A moved buffer gives its storage back once, from its new owner.
TEST(RecyclingAllocationTest, MovedBufferReleasesOnce) {
  HeapAllocation heap;
  RecyclingAllocation recycling(heap);
  auto source = CreateBuffer<double>(recycling, 10, "a");
  const void* storage = source.data();
  Buffer<double> target;
  target = std::move(source);
  EXPECT_EQ(source.data(), nullptr);
  EXPECT_EQ(static_cast<const void*>(target.data()), storage);
  target = {};
  auto first = CreateBuffer<double>(recycling, 10, "b");
  auto second = CreateBuffer<double>(recycling, 10, "c");
  EXPECT_EQ(static_cast<const void*>(first.data()), storage);
  EXPECT_NE(static_cast<const void*>(second.data()), storage);
}

}  // namespace
}  // namespace gep::genome
