#pragma once

// Allocation policies for tests: one that makes a chosen creation of a named
// buffer fail, one that records every creation, and the memory message an
// action ends with.

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "genome/buffer.hpp"

namespace gep::test_support {

// Refuses the K-th creation (counting from 1) of one named buffer.
class FailNthCreation final : public genome::AllocationPolicy {
 public:
  FailNthCreation(std::string bufferName, int failingCreation)
      : bufferName_(std::move(bufferName)), failingCreation_(failingCreation) {}
  bool MayCreate(std::string_view bufferName) override {
    if (bufferName != bufferName_) return true;
    ++creations_;
    return creations_ != failingCreation_;
  }

 private:
  std::string bufferName_;
  int failingCreation_;
  int creations_ = 0;
};

// Lets every creation through and remembers the names, in creation order.
class RecordingAllocation final : public genome::AllocationPolicy {
 public:
  bool MayCreate(std::string_view bufferName) override {
    names.emplace_back(bufferName);
    return true;
  }
  std::vector<std::string> names;
};

// Runs `action` and returns the message of the OutOfMemory it throws, or a
// text saying that it threw none.
template <typename Action>
std::string OutOfMemoryMessage(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const genome::OutOfMemory& error) {
    std::ostringstream message;
    error.WriteMessage(message);
    return message.str();
  }
  return "(no OutOfMemory thrown)";
}

}  // namespace gep::test_support
