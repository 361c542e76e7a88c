#pragma once

#include <cstddef>

// Replaces the global allocation functions of this test executable with ones
// that can be told to refuse requests, so that a test can watch the program
// meet a failed allocation at any point of a run.
namespace gep::failing_heap {

enum class Refusal {
  kNone,        // count only
  kOnlyTheKth,  // the K-th request fails, the others succeed
  kFromTheKth,  // the K-th and every later request fail, as on a full heap
};

// Starts counting requests (from 1) and refusing them as `refusal` says.
void Arm(Refusal refusal, std::size_t k = 0);

// Stops refusing and counting; returns the number of requests made while armed.
std::size_t Disarm();

}  // namespace gep::failing_heap
