#pragma once

#include <cstddef>

namespace gep::parallel {

// The threads a run may split a loop over, handed to it by its caller: the
// core starts none itself. Which thread takes which part of a loop is not
// fixed, so each part writes only what belongs to its own items, and nothing
// a run computes depends on how a loop was split.
class Workers {
 public:
  virtual ~Workers() = default;

  // At least 1.
  virtual int ThreadCount() const = 0;

  // Calls body(begin, end, worker) on ranges that together cover [0, count)
  // once, of about `grain` items each, and returns when every call has
  // returned; an exception of a call is thrown on. `worker`, from 0 to
  // ThreadCount() - 1, names the calling thread: no two calls at once share
  // one, so it may index buffers of one worker each.
  template <typename Body>
  void ForEachRange(std::size_t count, std::size_t grain, const Body& body) {
    RunRanges(count, grain,
              {&body, [](const void* stored, std::size_t begin, std::size_t end, int worker) {
                 (*static_cast<const Body*>(stored))(begin, end, worker);
               }});
  }

 protected:
  // A body without its type, for an implementation that is compiled once.
  struct RangeCall {
    const void* body;
    void (*call)(const void* body, std::size_t begin, std::size_t end, int worker);
    void operator()(std::size_t begin, std::size_t end, int worker) const {
      call(body, begin, end, worker);
    }
  };
  virtual void RunRanges(std::size_t count, std::size_t grain, RangeCall call) = 0;
};

}  // namespace gep::parallel
